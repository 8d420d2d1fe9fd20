#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "run/platform_files.h"

namespace morvalde {
namespace {

// The pipe buffer asked for, and the read block that matches it: reading
// a pipe in blocks of its whole buffer takes fewer system calls and
// wake-ups than in the usual blocks (docs/performance.md).
constexpr int kPipeBufferSize = 1 << 20;

bool same_inode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool is_fifo(int descriptor) {
  struct stat s;
  return fstat(descriptor, &s) == 0 && S_ISFIFO(s.st_mode);
}

bool make_blocking(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFL);
  return flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void report_write_signals_as_errors() {
  signal(SIGPIPE, SIG_IGN);  // a write to a pipe without a reader fails with EPIPE
  signal(SIGXFSZ, SIG_IGN);  // a write past the file size limit fails with EFBIG
}

std::FILE* open_file(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

std::FILE* open_input(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  // Anything but a FIFO is read as usual at once.
  std::FILE* const file = is_fifo(descriptor) || make_blocking(descriptor)
                              ? fdopen(descriptor, "rb")
                              : nullptr;
  if (file == nullptr) {
    const int error = errno;
    close(descriptor);
    errno = error;
  }
  return file;
}

bool await_input(std::FILE* input) {
  const int descriptor = fileno(input);
  if (!is_fifo(descriptor)) return true;
  // A FIFO opened without waiting reports neither data nor a hang-up until
  // a writer has come: poll waits for that writer, and for its first data
  // or its going, as a waiting open would.  An anonymous pipe is ready at
  // once.
  pollfd ready{descriptor, POLLIN, 0};
  while (poll(&ready, 1, -1) < 0)
    if (errno != EINTR) return false;
  return make_blocking(descriptor);
}

std::size_t input_block_size(std::FILE* input, std::size_t usual) {
#ifdef F_SETPIPE_SZ
  const int descriptor = fileno(input);
  if (is_fifo(descriptor) && fcntl(descriptor, F_SETPIPE_SZ, kPipeBufferSize) >= kPipeBufferSize)
    return kPipeBufferSize;
#else
  (void)input;
#endif
  return usual;
}

bool is_terminal(std::FILE* file) { return isatty(fileno(file)) == 1; }

bool is_same_file(std::FILE* opened, const std::string& path) {
  struct stat a, b;
  // A path that cannot be examined, such as one not yet created, gives false.
  return fstat(fileno(opened), &a) == 0 && stat(path.c_str(), &b) == 0 && same_inode(a, b);
}

bool is_standard_output(const std::string& path) {
  struct stat messages, output, null_device;
  if (fstat(STDOUT_FILENO, &messages) != 0 || stat(path.c_str(), &output) != 0 ||
      !same_inode(messages, output))
    return false;
  // With both at /dev/null the inodes match, yet the result is false; st_rdev identifies a device
  // only for device files, hence S_ISCHR first.
  return !(S_ISCHR(output.st_mode) && stat("/dev/null", &null_device) == 0 &&
           output.st_rdev == null_device.st_rdev);
}

void print_message(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace morvalde
