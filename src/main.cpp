// morvalde: converts a text results file (a header line, then records of
// fifteen numbers) into a binary results file of 60-byte little-endian
// entries.
//
// The run: banner; argument check; open the input, refuse an output that is
// the input itself, create the output; skip the header line; passes of
// fifteen field reads, each writing one entry when all fifteen values were
// read and the input has not ended; close both files.  Every message goes to
// standard output, one line each.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "input_stream.h"
#include "output_stream.h"
#include "result_record.h"

namespace {

constexpr char kBanner[] =
    "converting the results from quintor.exe into a binary format.\n";
constexpr char kUsage[] = "usage : morvalde <asci-file> <bin-file>\n";

constexpr int kExitUsage = 1;
constexpr int kExitFailure = 2;

// Prints "morvalde: <what> '<path>': <reason>" and returns kExitFailure.
int fail(const char* what, const char* path, int error_number) {
  std::printf("morvalde: %s '%s': %s\n", what, path,
              std::strerror(error_number));
  return kExitFailure;
}

// True when both paths name one existing file, directly or through links.
bool same_file(const char* a, const char* b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

int main(int argc, char** argv) {
  std::fputs(kBanner, stdout);
  if (argc < 3) {
    std::fputs(kUsage, stdout);
    return kExitUsage;
  }
  const char* const input_path = argv[1];
  const char* const output_path = argv[2];

  std::FILE* input_file = std::fopen(input_path, "rb");
  if (input_file == nullptr)
    return fail("cannot open input file", input_path, errno);
  if (same_file(input_path, output_path)) {
    std::printf("morvalde: input and output are the same file '%s'\n",
                output_path);
    std::fclose(input_file);
    return kExitFailure;
  }
  std::FILE* output_file = std::fopen(output_path, "wb");
  if (output_file == nullptr) {
    const int error_number = errno;
    std::fclose(input_file);
    return fail("cannot create output file", output_path, error_number);
  }

  morvalde::InputStream input(input_file);
  morvalde::OutputStream output(output_file);
  morvalde::ResultTextReader reader(input);
  char line[morvalde::kLineBufferSize] = {};
  morvalde::convert_results(reader, output, line);

  std::fclose(input_file);
  const bool written = output.close();
  if (input.error() != 0) return fail("error reading", input_path, input.error());
  if (!written) return fail("error writing", output_path, output.error());
  return 0;
}
