// The output's blocks reserved ahead of its writes, on ext4: reserved while
// it is written, without changing its size, and given back at the close,
// its bytes those written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include "streams/block_reservation.h"
#include "streams/output_stream.h"
#include "test_support.h"

namespace morvalde::testing {
namespace {

// The bytes of the file open at `descriptor`, from its start.
std::string contents(int descriptor) {
  std::string bytes;
  char chunk[1 << 16];
  for (ssize_t n; (n = pread(descriptor, chunk, sizeof chunk, static_cast<off_t>(bytes.size()))) > 0;)
    bytes.append(chunk, static_cast<std::size_t>(n));
  return bytes;
}

std::uint64_t allocated_bytes(int descriptor) {
  struct stat status;
  return fstat(descriptor, &status) == 0 ? static_cast<std::uint64_t>(status.st_blocks) * 512 : 0;
}

TEST(BlockReservation, ReservedWhileWrittenAndGivenBackAtTheClose) {
  std::FILE* file = temporary_file();
  // A second descriptor, to look at the file after the stream closes it.
  const int watch = dup(fileno(file));
  ASSERT_GE(watch, 0);
#if defined(__linux__)
  struct statfs file_system;
  ASSERT_EQ(fstatfs(watch, &file_system), 0);
  if (file_system.f_type != EXT4_SUPER_MAGIC) {
    std::fclose(file);
    close(watch);
    GTEST_SKIP() << "the temporary folder is not on ext4, where blocks are reserved";
  }
#else
  std::fclose(file);
  close(watch);
  GTEST_SKIP() << "blocks are reserved on Linux only";
#endif
  // Entries of 60 bytes, ending halfway through a second reservation, with
  // a short last block.
  constexpr std::size_t kBlock = std::size_t{128} << 10;
  constexpr std::size_t kEntries = (BlockReservation::kAhead * 3 / 2 + kBlock / 3) / 60;
  std::string expected;
  OutputStream output(file, kBlock);
  for (std::size_t i = 0; i < kEntries; ++i) {
    std::string entry(60, static_cast<char>('a' + i % 26));
    entry.replace(0, std::to_string(i).size(), std::to_string(i));
    std::copy(entry.begin(), entry.end(), output.claim(60));
    expected += entry;
    if (i == 3 * kBlock / 60) {
      // Blocks written: the next ones are reserved, past the file's end.
      const std::size_t size = contents(watch).size();
      EXPECT_TRUE(size > 0 && size % kBlock == 0) << size;
      EXPECT_GE(allocated_bytes(watch), BlockReservation::kAhead);
    }
  }
  ASSERT_TRUE(output.close());
  EXPECT_EQ(contents(watch), expected);
  // The file's own blocks alone, its pages and a block or so of its extent
  // tree, and none of the reserved ones past them.
  EXPECT_LE(allocated_bytes(watch), (expected.size() + 4095) / 4096 * 4096 + (64 << 10));
  close(watch);
}

}  // namespace
}  // namespace morvalde::testing
