// The reading and writing of a conversion without the conversion, for
// side-by-side timing only: reads the input in blocks of 128 KiB, as
// morvalde does, and writes `output-bytes` zero bytes to the output in
// blocks of 128 KiB, spread over the reading as a conversion's output is.
// Its time is what the kernel's copying alone costs a run: the floor under
// any converter that reads and writes these files.
//
//   io_only <input> <output> <output-bytes>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: io_only <input> <output> <output-bytes>\n", stderr);
    return 1;
  }
  constexpr std::size_t kBlock = std::size_t{128} << 10;
  const int in = ::open(argv[1], O_RDONLY);
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  struct stat status;
  if (in < 0 || out < 0 || ::fstat(in, &status) != 0) {
    std::perror("io_only");
    return 2;
  }
  const double input_bytes = static_cast<double>(status.st_size);
  const double output_bytes = std::strtod(argv[3], nullptr);
  // Both buffers page-aligned: blocks this large that malloc gives (as a
  // std::vector's) start 16 bytes past a page boundary, and the kernel's
  // copies to and from such a buffer can be slower, by up to twice on some
  // AMD processors (on an AMD Zen 5, 100 MB in and 40 MB out, the aligned
  // buffers took 0.92 of the time, median of 11 pairs).
  alignas(4096) static char input[kBlock];
  alignas(4096) static char output[kBlock];
  double read_so_far = 0, written = 0;
  for (;;) {
    const ssize_t got = ::read(in, input, kBlock);
    if (got < 0) {
      std::perror("io_only: read");
      return 2;
    }
    read_so_far += static_cast<double>(got);
    // As much output as a conversion would have written by now, in whole
    // blocks until the input ends.
    const double due = got == 0 ? output_bytes : output_bytes * read_so_far / input_bytes;
    while (written < due && (due - written >= kBlock || got == 0)) {
      const std::size_t n = due - written < kBlock ? static_cast<std::size_t>(due - written) : kBlock;
      if (::write(out, output, n) != static_cast<ssize_t>(n)) {
        std::perror("io_only: write");
        return 2;
      }
      written += static_cast<double>(n);
    }
    if (got == 0) break;
  }
  return ::close(out) == 0 && ::close(in) == 0 ? 0 : 2;
}
