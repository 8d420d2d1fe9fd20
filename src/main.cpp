// morvalde: converts a text results file (a header line, then records of
// fifteen numbers) into a binary results file of 60-byte little-endian
// entries.
//
// The run: banner; argument check; open the input; refuse an output that is
// the input itself or standard output; acquire the buffers and read the
// first block, so that nothing is created or emptied when either fails;
// create the output; skip the header line; passes of fifteen field reads,
// each writing one entry when all fifteen values were read and the input
// has not ended; close both files.  Every message goes to standard output,
// one line each.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#if defined(_WIN32)
#include <filesystem>
#include <system_error>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "input_stream.h"
#include "output_stream.h"
#include "printable_text.h"
#include "result_record.h"

namespace {

constexpr char kBanner[] =
    "converting the results from quintor.exe into a binary format.\n";
constexpr char kUsage[] = "usage : morvalde <asci-file> <bin-file>\n";

constexpr int kExitUsage = 1;
constexpr int kExitFailure = 2;

// Prints "morvalde: <what> '<path>'<detail>" on one line and returns
// kExitFailure.
int refuse(const char* what, const char* path, const char* detail = "") {
  std::printf("morvalde: %s '%s'%s\n", what, morvalde::printable(path).c_str(), detail);
  return kExitFailure;
}

// The same with the reason that errno gives: "...: <reason>".
int fail(const char* what, const char* path, int error_number) {
  const std::string reason = std::string(": ") + std::strerror(error_number);
  return refuse(what, path, reason.c_str());
}

#if defined(_WIN32)
bool same_file(std::FILE*, const char* input_path, const char* output_path) {
  std::error_code error;
  return std::filesystem::equivalent(input_path, output_path, error) && !error;
}
bool is_standard_output(const char*) { return false; }
#else
bool same_inode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the output path names the file that `input` has open, by any
// name or link and whatever its kind: a FIFO or pipe read and written by
// this one program would never see its end.
bool same_file(std::FILE* input, const char*, const char* output_path) {
  struct stat opened, output;
  return fstat(fileno(input), &opened) == 0 && stat(output_path, &output) == 0 &&
         same_inode(opened, output);
}

// True when the output path names the file that standard output writes to,
// where the messages would mix with the entries; the null device, where
// nothing mixes, excepted.
bool is_standard_output(const char* output_path) {
  struct stat messages, output, null_device;
  if (fstat(STDOUT_FILENO, &messages) != 0 || stat(output_path, &output) != 0 ||
      !same_inode(messages, output))
    return false;
  return !(S_ISCHR(output.st_mode) && stat("/dev/null", &null_device) == 0 &&
           output.st_rdev == null_device.st_rdev);
}
#endif

// The run's buffers, acquired together before the output is touched.
struct Buffers {
  explicit Buffers(std::FILE* input_file) : input(input_file), reader(input) {}
  morvalde::InputStream input;
  morvalde::OutputStream output;
  morvalde::ResultTextReader reader;
};

std::unique_ptr<Buffers> acquire_buffers(std::FILE* input_file) {
  try {
    return std::make_unique<Buffers>(input_file);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The input is closed on every way out; its close cannot lose data.
struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

int main(int argc, char** argv) {
  // Out before anything else: an output that turns out to be standard
  // output must not receive it later.
  std::fputs(kBanner, stdout);
  std::fflush(stdout);
  if (argc < 3) {
    std::fputs(kUsage, stdout);
    return kExitUsage;
  }
  const char* const input_path = argv[1];
  const char* const output_path = argv[2];

  const std::unique_ptr<std::FILE, CloseFile> input_file(std::fopen(input_path, "rb"));
  if (input_file == nullptr) return fail("cannot open input file", input_path, errno);
  if (same_file(input_file.get(), input_path, output_path))
    return refuse("input and output are the same file", output_path);
  if (is_standard_output(output_path))
    return refuse("output and standard output are the same file", output_path);
  const std::unique_ptr<Buffers> buffers = acquire_buffers(input_file.get());
  if (buffers == nullptr) return refuse("not enough memory to convert", input_path);
  morvalde::InputStream& input = buffers->input;
  morvalde::OutputStream& output = buffers->output;
  // A first read that fails (the input is a folder, say) leaves an old
  // output as it was.
  if (!input.refill() && input.error() != 0)
    return fail("error reading", input_path, input.error());

  std::FILE* const output_file = std::fopen(output_path, "wb");
  if (output_file == nullptr) return fail("cannot create output file", output_path, errno);
  output.attach(output_file);
  char line[morvalde::kLineBufferSize] = {};
  morvalde::convert_results(buffers->reader, output, line);

  const bool written = output.close();
  if (input.error() != 0) return fail("error reading", input_path, input.error());
  if (!written) return fail("error writing", output_path, output.error());
  return 0;
}
