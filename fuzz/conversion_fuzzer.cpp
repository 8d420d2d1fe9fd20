// Fuzz target: arbitrary bytes through the whole conversion with every
// kernel the processor runs, each compared with the simple reference reader
// (and so with the portable kernel).  The first byte picks the read block
// size, so that tokens, CR LF pairs and records straddle block boundaries.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "reference_reader.h"
#include "test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::size_t kBlocks[] = {1, 2, 3, 5, 8, 13, 64, 100, 4096,
                                            std::size_t{1} << 20};
  const std::size_t block = kBlocks[data[0] % (sizeof kBlocks / sizeof kBlocks[0])];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string expected = morvalde::testing::reference_conversion(text);
  for (const morvalde::Kernel* kernel : morvalde::built_kernels()) {
    if (!kernel->runs_here()) continue;
    const std::string got = morvalde::testing::convert_text(text, block, *kernel);
    if (got != expected) {
      std::fprintf(stderr, "kernel %s, block %zu\ngot      %s\nexpected %s\n", kernel->name, block,
                   morvalde::testing::hex(got).c_str(), morvalde::testing::hex(expected).c_str());
      std::abort();
    }
  }
  return 0;
}
