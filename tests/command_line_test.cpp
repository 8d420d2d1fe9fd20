// The built program, run as a user runs it: arguments, messages, exit
// statuses, files that cannot be read or written, links, pipes, and files
// whose tokens and CR LF pairs straddle the read blocks (of 128 KiB).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support.h"

namespace morvalde::testing {
namespace {

namespace fs = std::filesystem;

const std::string kBanner =
    "converting the results from quintor.exe into a binary format.\n";
const std::string kUsage = "usage : morvalde <asci-file> <bin-file>\n";
const std::string kExampleHex =
    "05 00 00 00 FF FF FF FF 00 00 00 00 0C 00 00 00 00 00 C0 3F 00 00 80 BE "
    "00 00 00 40 00 00 00 00 00 00 80 3F 00 00 00 3F 00 00 40 C0 00 00 20 41 "
    "00 00 00 3E 00 00 40 3F 00 00 C8 42";

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/morvalde-test-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path path(const std::string& name) const { return dir_ / name; }

  // Runs a shell command line in which $M stands for the program and $W
  // for the program whose buffers cannot be had, in the test's folder,
  // standard input closed.  Each may be an emulator's command and the
  // program.
  Outcome shell(const std::string& line) const {
    write_file(path("run.sh"), "cd '" + dir_.string() + "' || exit 99\nM='" MORVALDE_BINARY
                                   "'\nW='" MORVALDE_WITHOUT_MEMORY "'\n{ " + line +
                                   "\n} >out.txt 2>err.txt </dev/null\n");
    const int raw = std::system(("/bin/bash '" + path("run.sh").string() + "'").c_str());
    Outcome run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(path("out.txt")),
                read_file(path("err.txt"))};
    for (const char* name : {"out.txt", "err.txt", "run.sh"}) fs::remove(path(name));
    return run;
  }
  Outcome run(const std::string& args) const { return shell("$M " + args); }

  fs::path dir_;
};

TEST_F(CommandLine, TooFewArgumentsPrintUsage) {
  for (const std::string args : {"", "in.txt"}) {
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.out, kBanner + kUsage);
    EXPECT_EQ(r.err, "");
  }
  EXPECT_FALSE(fs::exists(path("in.txt")));
}

TEST_F(CommandLine, ConvertsAndIgnoresExtraArguments) {
  write_file(path("in.txt"), "header\n" + kExample + "\n");
  write_file(path("out.bin"), std::string(1000, 'x'));  // replaced whole
  const Outcome r = run("in.txt out.bin extra");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(hex(read_file(path("out.bin"))), kExampleHex);
  EXPECT_FALSE(fs::exists(path("extra")));
}

TEST_F(CommandLine, PathsLongerThan254Characters) {
  fs::path deep = dir_;
  for (int i = 0; i < 6; ++i) deep /= std::string(60, static_cast<char>('a' + i));
  fs::create_directories(deep);
  const fs::path input = deep / "in.txt", output = deep / "out.bin";
  ASSERT_GT(output.string().size(), 380u);
  write_file(input, "header\n" + kExample + "\n");
  std::string args = "'";
  args += input.string();
  args += "' '";
  args += output.string();
  args += "'";
  const Outcome r = run(args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(hex(read_file(output)), kExampleHex);
}

TEST_F(CommandLine, EmptyInputGivesEmptyOutput) {
  write_file(path("in.txt"), "");
  EXPECT_EQ(run("in.txt out.bin").status, 0);
  ASSERT_TRUE(fs::exists(path("out.bin")));
  EXPECT_EQ(fs::file_size(path("out.bin")), 0u);
}

TEST_F(CommandLine, FailuresSayWhatAndWhy) {
  write_file(path("in.txt"), "header\n" + kExample + "\n");
  fs::create_directory(path("folder"));
  struct Case {
    std::string args;
    std::string message;
    bool output_created;
  } cases[] = {
      {"missing.txt out.bin",
       "morvalde: cannot open input file 'missing.txt': No such file or directory\n", false},
      {"in.txt no/such/folder/out.bin",
       "morvalde: cannot create output file 'no/such/folder/out.bin': No such file or directory\n",
       false},
      {"folder out.bin", "morvalde: error reading 'folder': Is a directory\n", false},
      {"in.txt /dev/full", "morvalde: error writing '/dev/full': No space left on device\n", false},
      // Paths are quoted where they would break the line or drive the
      // terminal; other languages' characters stay as they are.
      {"$'in\\n\\033[1mx\\177.txt' out.bin",
       "morvalde: cannot open input file 'in\\n\\033[1mx\\177.txt': No such file or directory\n",
       false},
      {"'r\xC3\xA9sultats_\xE6\x95\xB0\xE6\x8D\xAE.txt' out.bin",
       "morvalde: cannot open input file 'r\xC3\xA9sultats_\xE6\x95\xB0\xE6\x8D\xAE.txt': "
       "No such file or directory\n",
       false},
  };
  for (const auto& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, kBanner + c.message);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fs::exists(path("out.bin")), c.output_created) << c.args;
    fs::remove(path("out.bin"));
  }
}

// The arguments typed the wrong way round: the binary results file, whose
// first entries hold zero bytes, is refused as input, and the text results
// file named as output is left byte for byte as it was.  A file with a
// zero byte only past its first 4096 bytes is read as text.
TEST_F(CommandLine, RefusesAnInputThatIsNotText) {
  const std::string text = "header\n" + kExample + "\n";
  write_file(path("results.txt"), text);
  ASSERT_EQ(run("results.txt results.bin").status, 0);
  const std::string entries = read_file(path("results.bin"));
  const Outcome swapped = run("results.bin results.txt");
  EXPECT_EQ(swapped.status, 2);
  EXPECT_EQ(swapped.out, kBanner + "morvalde: not a text results file 'results.bin': it holds zero "
                                   "bytes (are the two paths in the right order?)\n");
  EXPECT_EQ(read_file(path("results.txt")), text);
  EXPECT_EQ(read_file(path("results.bin")), entries);
  // Through a pipe, too, and with the zero as the 4096th byte.
  write_file(path("late-zero.txt"), std::string(4095, 'h') + std::string(1, '\0') + "\n" + kExample + "\n");
  EXPECT_EQ(shell("cat late-zero.txt | $M /dev/stdin out.bin").status, 2);
  EXPECT_FALSE(fs::exists(path("out.bin")));
  write_file(path("later-zero.txt"), std::string(4096, 'h') + std::string(1, '\0') + "\n" + kExample + "\n");
  EXPECT_EQ(run("later-zero.txt out.bin").status, 0);
  EXPECT_EQ(hex(read_file(path("out.bin"))), kExampleHex);
}

// Windows PowerShell 5.1 writes UTF-16 with a byte order mark and CR LF.
TEST_F(CommandLine, ReadsUtf16) {
  const std::string text = "header \xC2\xB5m\r\n" + kExample + "\r\n";
  std::string little = "\xFF\xFE", big = "\xFE\xFF";
  for (unsigned char c : text) {
    // The header's UTF-8 \xC2\xB5 (a micro sign) as one unit, U+00B5.
    if (c == 0xC2) continue;
    little += static_cast<char>(c);
    little += '\0';
    big += '\0';
    big += static_cast<char>(c);
  }
  write_file(path("little.txt"), little);
  write_file(path("big.txt"), big);
  for (const std::string name : {"little.txt", "big.txt"}) {
    const Outcome r = run(name + " out.bin");
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.out, kBanner) << name;
    EXPECT_EQ(hex(read_file(path("out.bin"))), kExampleHex) << name;
  }
}

// An input that fails at its first read, and a run that cannot have its
// buffers, leave an old output as it was.
TEST_F(CommandLine, FailureBeforeConvertingKeepsTheOldOutput) {
  write_file(path("in.txt"), "header\n" + kExample + "\n");
  fs::create_directory(path("folder"));
  write_file(path("keep.bin"), "earlier results");
  const Outcome folder = run("folder keep.bin");
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.out, kBanner + "morvalde: error reading 'folder': Is a directory\n");
  const Outcome memory = shell("$W in.txt keep.bin");
  EXPECT_EQ(memory.status, 2);
  EXPECT_EQ(memory.out, kBanner + "morvalde: not enough memory to convert 'in.txt'\n");
  EXPECT_EQ(read_file(path("keep.bin")), "earlier results");
  EXPECT_EQ(shell("$W in.txt new.bin").status, 2);
  EXPECT_FALSE(fs::exists(path("new.bin")));
}

TEST_F(CommandLine, RefusesToOverwriteItsInput) {
  const std::string text = "header\n" + kExample + "\n";
  write_file(path("in.txt"), text);
  fs::create_symlink("in.txt", path("symlink.txt"));
  fs::create_hard_link(path("in.txt"), path("hardlink.txt"));
  for (const std::string out : {"in.txt", "./in.txt", "symlink.txt", "hardlink.txt"}) {
    const Outcome r = run("in.txt " + out);
    EXPECT_EQ(r.status, 2) << out;
    EXPECT_EQ(r.out, kBanner + "morvalde: input and output are the same file '" + out + "'\n");
    EXPECT_EQ(read_file(path("in.txt")), text) << out;
  }
}

// The same file read through a pipe would never end: the program itself
// would hold its writing end.  (The same FIFO: see below.)  Each run is
// bounded, so that a hang fails the test instead of stopping it.
TEST_F(CommandLine, RefusesTheSamePipe) {
  write_file(path("in.txt"), "header\n" + kExample + "\n");
  const Outcome pipe = shell("cat in.txt | timeout 20 $M /dev/stdin /dev/stdin");
  EXPECT_EQ(pipe.status, 2);
  EXPECT_EQ(pipe.out, kBanner + "morvalde: input and output are the same file '/dev/stdin'\n");
}

// Entries written where the messages go would be mixed with them; the null
// device takes both.
TEST_F(CommandLine, RefusesStandardOutputAsOutput) {
  write_file(path("in.txt"), "header\n" + kExample + "\n");
  for (const std::string out : {"/dev/stdout", "out.txt", "/proc/self/fd/1"}) {
    const Outcome r = run("in.txt " + out);
    EXPECT_EQ(r.status, 2) << out;
    EXPECT_EQ(r.out, kBanner + "morvalde: output and standard output are the same file '" + out + "'\n");
  }
  EXPECT_EQ(shell("$M in.txt /dev/null > /dev/null").status, 0);
}

// A FIFO is opened without waiting for a writer, so that the same FIFO as
// output is refused at once; a FIFO whose writer comes later is waited
// for, and so is its data.
TEST_F(CommandLine, FifoInputWaitsForItsWriterOnlyWhenReadFrom) {
  write_file(path("in.txt"), "header\n" + kExample + "\n");
  write_file(path("keep.bin"), "earlier results");
  const Outcome same = shell("mkfifo ff && timeout 20 $M ff ff");
  EXPECT_EQ(same.status, 2);
  EXPECT_EQ(same.out, kBanner + "morvalde: input and output are the same file 'ff'\n");
  const Outcome later = shell(
      "mkfifo late && { timeout 20 $M late out.bin & } && sleep 0.3 && "
      "{ head -c 10 in.txt; sleep 0.3; tail -c +11 in.txt; } > late; wait $!");
  EXPECT_EQ(later.status, 0);
  EXPECT_EQ(later.out, kBanner);
  EXPECT_EQ(hex(read_file(path("out.bin"))), kExampleHex);
}

// Entries are not written to a terminal.
TEST_F(CommandLine, RefusesATerminalAsOutput) {
  write_file(path("in.txt"), "header\n" + kExample + "\n");
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string name = ptsname(terminal);
  const Outcome r = run("in.txt " + name);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, kBanner + "morvalde: output '" + name + "' is a terminal\n");
  // Nothing reached the terminal.
  fcntl(terminal, F_SETFL, O_NONBLOCK);
  char byte;
  EXPECT_LT(read(terminal, &byte, 1), 1);
  close(terminal);
}

// Faults of the system that writes take: each ends the run with a message
// or, where only the messages are lost, converts in full; never a signal.
TEST_F(CommandLine, WriteFaultsAreReportedNotSignalled) {
  std::string text = "header\n";
  for (int i = 0; i < 5000; ++i) text += kExample + "\n";
  write_file(path("in.txt"), text);
  // Standard output a pipe whose reader has gone: the messages are lost,
  // the conversion is whole.
  const Outcome gone = shell(
      "mkfifo messages && exec 4<>messages 5>messages 4<&- && $M in.txt out.bin >&5; "
      "echo $? > status");
  EXPECT_EQ(read_file(path("status")), "0\n");
  EXPECT_EQ(fs::file_size(path("out.bin")), 5000u * 60);
  // An output FIFO whose reader quits early.
  const Outcome quit = shell(
      "mkfifo fifo && { head -c 100 fifo > /dev/null & } && timeout 20 $M in.txt fifo; s=$?; wait; exit $s");
  EXPECT_EQ(quit.status, 2);
  EXPECT_EQ(quit.out, kBanner + "morvalde: error writing 'fifo': Broken pipe\n");
  // A file size limit below the output's size.
  const Outcome limit = shell("ulimit -f 1 && $M in.txt big.bin");
  EXPECT_EQ(limit.status, 2);
  EXPECT_EQ(limit.out, kBanner + "morvalde: error writing 'big.bin': File too large\n");
}

TEST_F(CommandLine, PipesInAndOut) {
  write_file(path("in.txt"), "header\n" + kExample + "\n" + kExample + "\n");
  const Outcome r = shell("mkfifo fifo && { cat fifo > piped.bin & } && $M <(cat in.txt) fifo && wait");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(hex(read_file(path("piped.bin"))), kExampleHex + " " + kExampleHex);
}

// Files a little over one read block, with the block boundary moved through
// every byte of a record line: inside tokens, between them, and between the
// CR and the LF of a line end.
TEST_F(CommandLine, BlockBoundaryAnywhereInARecord) {
  const std::string line = kExample + "\r\n";
  std::string body;
  std::size_t records = (std::size_t{1} << 20) / line.size() + 2;
  for (std::size_t i = 0; i < records; ++i) body += line;
  std::string expected;
  for (std::size_t shift = 0; shift < line.size(); ++shift) {
    write_file(path("in.txt"), std::string(shift, 'h') + "\n" + body);
    ASSERT_EQ(run("in.txt out.bin").status, 0);
    const std::string out = read_file(path("out.bin"));
    ASSERT_EQ(out.size(), records * 60) << "shift " << shift;
    for (std::size_t i = 0; i < records; ++i)
      ASSERT_EQ(hex(out.substr(i * 60, 60)), kExampleHex) << "shift " << shift << " record " << i;
  }
}

}  // namespace
}  // namespace morvalde::testing
