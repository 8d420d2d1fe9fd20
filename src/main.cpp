// morvalde: converts a text results file (a header line, then records of
// fifteen numbers) into a binary results file of 60-byte little-endian
// entries.
//
// The run: banner; argument check; open the input without waiting; refuse
// an output that is the input itself or standard output; wait for a FIFO's
// writer; acquire the buffers and read the first block, refusing an input
// that is not text, so that nothing is created or emptied when any of
// these fails; create the output, refusing a terminal; skip the header
// line; passes of fifteen field reads, each writing one entry when all
// fifteen values were read and the input has not ended; close both files.
// Every message goes to standard output, one line each; one that cannot be
// written is lost, and the run goes on.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "record/result_record.h"
#include "run/platform_files.h"
#include "run/printable_text.h"
#include "streams/input_stream.h"
#include "streams/output_stream.h"

namespace {

constexpr char kBanner[] =
    "converting the results from quintor.exe into a binary format.\n";
constexpr char kUsage[] = "usage : morvalde <asci-file> <bin-file>\n";

constexpr int kExitUsage = 1;
constexpr int kExitFailure = 2;

// Prints "morvalde: <what> '<path>'<detail>" on one line and returns
// kExitFailure.
int refuse(const char* what, const std::string& path, const std::string& detail = "") {
  morvalde::print_message(std::string("morvalde: ") + what + " '" + morvalde::printable(path) +
                          "'" + detail + "\n");
  return kExitFailure;
}

// The same with the reason that errno gives: "...: <reason>".
int fail(const char* what, const std::string& path, int error_number) {
  return refuse(what, path, std::string(": ") + std::strerror(error_number));
}

// The run's buffers, acquired together before the output is touched.
struct Buffers {
  Buffers(std::FILE* input_file, std::size_t block_size)
      : input(input_file, block_size), reader(input) {}
  morvalde::InputStream input;
  morvalde::OutputStream output;
  morvalde::ResultTextReader reader;
};

std::unique_ptr<Buffers> acquire_buffers(std::FILE* input_file) {
  try {
    return std::make_unique<Buffers>(
        input_file,
        morvalde::input_block_size(input_file, morvalde::InputStream::kDefaultBlockSize));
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
  morvalde::report_write_signals_as_errors();
  morvalde::print_message(kBanner);
  const std::vector<std::string> arguments = morvalde::command_line_arguments(argc, argv);
  if (arguments.size() < 3) {
    morvalde::print_message(kUsage);
    return kExitUsage;
  }
  const std::string& input_path = arguments[1];
  const std::string& output_path = arguments[2];

  const std::unique_ptr<std::FILE, CloseFile> input_file(morvalde::open_input(input_path));
  if (input_file == nullptr) return fail("cannot open input file", input_path, errno);
  if (morvalde::is_same_file(input_file.get(), output_path))
    return refuse("input and output are the same file", output_path);
  if (morvalde::is_standard_output(output_path))
    return refuse("output and standard output are the same file", output_path);
  if (!morvalde::await_input(input_file.get()))
    return fail("error reading", input_path, errno);
  const std::unique_ptr<Buffers> buffers = acquire_buffers(input_file.get());
  if (buffers == nullptr) return refuse("not enough memory to convert", input_path);
  morvalde::InputStream& input = buffers->input;
  morvalde::OutputStream& output = buffers->output;
  // A first read that fails (the input is a folder, say), and an input with
  // zero bytes, as a binary results file has in its first entries, leave an
  // old output as it was.
  const morvalde::InputStream::Kind kind = input.begin();
  if (input.error() != 0) return fail("error reading", input_path, input.error());
  if (kind == morvalde::InputStream::Kind::kNotText)
    return refuse("not a text results file", input_path,
                  ": it holds zero bytes (are the two paths in the right order?)");

  std::FILE* const output_file = morvalde::open_file(output_path, "wb");
  if (output_file == nullptr) return fail("cannot create output file", output_path, errno);
  // A terminal is not emptied by opening it: nothing has reached it yet.
  if (morvalde::is_terminal(output_file)) {
    std::fclose(output_file);
    return refuse("output", output_path, " is a terminal");
  }
  output.attach(output_file);
  char line[morvalde::kLineBufferSize] = {};
  morvalde::convert_results(buffers->reader, output, line);

  const bool written = output.close();
  if (input.error() != 0) return fail("error reading", input_path, input.error());
  if (!written) return fail("error writing", output_path, output.error());
  return 0;
}
