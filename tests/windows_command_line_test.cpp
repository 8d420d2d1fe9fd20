// The built program on Windows, started as a user starts it, with paths of
// accented and CJK characters for both files: conversion, messages, the
// refusal of an output that is the input under another name, and paths
// longer than the old limit of 260 characters.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace morvalde::testing {
namespace {

namespace fs = std::filesystem;

// Standard output is in text mode on Windows: each line ends in CR LF.
const std::string kBanner = "converting the results from quintor.exe into a binary format.\r\n";

// The first call, with no buffer, returns the number of UTF-16 units needed and the second fills a
// string of that size. Because the byte length is passed explicitly, no terminator is counted: the
// three bytes "r\xC3\xA9" give n = 2. Empty input gives n = 0 and an empty string.
std::wstring wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                    nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// Binary mode keeps CR LF and 0x1A exactly as given. A failed ASSERT_NE returns from this helper
// only; the calling test records the failure and carries on.
void write_file(const fs::path& path, const std::string& bytes) {
  std::FILE* f = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(f, nullptr) << path.string();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Binary mode matters here too: text mode would fold CR LF and stop at a 0x1A. A file that cannot
// be opened yields "(missing)", so the caller's comparison fails instead of the test crashing.
std::string read_file(const fs::path& path) {
  std::string bytes;
  std::FILE* f = _wfopen(path.c_str(), L"rb");
  if (f == nullptr) return "(missing)";
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
  std::fclose(f);
  return bytes;
}

// morvalde.exe, in the folder above this test program's.
fs::path program() {
  std::wstring self(32768, L'\0');
  // The call returns the length without the terminator, so the resize cuts the buffer to the path
  // itself.
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return fs::path(self).parent_path().parent_path() / L"morvalde.exe";
}

struct Outcome {
  // Stays ~0u when the pipe or the process could not be created, which matches neither 0 nor 2,
  // the statuses the tests expect.
  DWORD status;
  std::string out;
};

class WindowsCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep the folders of test programs running side by side
    // apart.
    dir_ = fs::temp_directory_path() /
           (L"morvalde-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            wide(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    remove_tree(L"\\\\?\\" + fs::absolute(dir_).wstring());
    // remove_tree ignores failed deletions; this check is what reports a leftover.
    EXPECT_FALSE(fs::exists(dir_));
  }

  // Removes the folder `dir` and all it holds.  The \\?\ form of a path
  // reaches past 260 characters whether or not this test program is
  // long-path aware, which std::filesystem does not manage here.
  static void remove_tree(const std::wstring& dir) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        // Following these two entries would recurse without end.
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          remove_tree(dir + L"\\" + name);
        } else {
          DeleteFileW((dir + L"\\" + name).c_str());
        }
      } while (FindNextFileW(search, &found));
      // The search handle must be closed first, since an open one keeps the folder from going
      // away. RemoveDirectoryW also takes only an empty folder, hence the contents go before it.
      FindClose(search);
    }
    RemoveDirectoryW(dir.c_str());
  }

  // Runs the program in the test's folder with these arguments (UTF-8),
  // through the wide CreateProcessW, its standard output a pipe.
  Outcome run(const std::vector<std::string>& arguments) const {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end, write_end;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return {~0u, "no pipe"};
    // Both ends were created inheritable; the child needs only the write end.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring line = L"\"" + program().wstring() + L"\"";
    // Arguments are quoted but not escaped, so they must not contain a quote or end in a
    // backslash, which would escape the closing quote.
    for (const std::string& a : arguments) line += L" \"" + wide(a) + L"\"";
    PROCESS_INFORMATION process;
    // CreateProcessW may write into the command line, so it gets the string's own buffer. Relative
    // names in the arguments resolve against dir_.
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        dir_.c_str(), &startup, &process);
    // While this process held a write end, the read loop below would never see the end of the
    // pipe.
    CloseHandle(write_end);
    Outcome outcome{~0u, ""};
    if (started) {
      char chunk[4096];
      DWORD got;
      // Output is drained before the wait: a child blocked on a full pipe would never exit.
      while (ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) && got > 0)
        outcome.out.append(chunk, got);
      WaitForSingleObject(process.hProcess, INFINITE);
      GetExitCodeProcess(process.hProcess, &outcome.status);
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
    }
    CloseHandle(read_end);
    return outcome;
  }

  fs::path path(const std::string& utf8) const { return dir_ / wide(utf8); }

  fs::path dir_;
};

// CR LF line ends and a 0x1A after the records, as Windows programs write.
const std::string kText = "header\r\n" + kExample + "\r\n" + kExample + "\r\n\x1A" "1 2 3\r\n";

TEST_F(WindowsCommandLine, ConvertsWithAccentedAndCjkPaths) {
  // The literals are split because a hex escape takes every hex digit that follows, so "\xA9"
  // "es_" would otherwise swallow the "e".
  fs::create_directories(path("donn\xC3\xA9" "es_\xE6\x95\xB0\xE6\x8D\xAE"));
  write_file(path("donn\xC3\xA9" "es_\xE6\x95\xB0\xE6\x8D\xAE/r\xC3\xA9sultats_\xE6\x95\xB0.txt"),
             kText);
  const Outcome r = run({"donn\xC3\xA9" "es_\xE6\x95\xB0\xE6\x8D\xAE\\r\xC3\xA9sultats_\xE6\x95\xB0.txt",
                         "sortie_\xE7\xB5\x90\xE6\x9E\x9C.bin"});
  EXPECT_EQ(r.status, 0u);
  EXPECT_EQ(r.out, kBanner);
  // Two records in kText give two entries; the header and the numbers after 0x1A add nothing.
  EXPECT_EQ(hex(read_file(path("sortie_\xE7\xB5\x90\xE6\x9E\x9C.bin"))),
            hex(kExampleEntry + kExampleEntry));
}

TEST_F(WindowsCommandLine, MessagesNameThePathsInUtf8) {
  // This input exists so that the second case gets past opening it and fails on the output's
  // absent folder.
  write_file(path("r\xC3\xA9sultats.txt"), kText);
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"manquant_\xE6\x95\xB0\xE6\x8D\xAE.txt", "out.bin"},
       "morvalde: cannot open input file 'manquant_\xE6\x95\xB0\xE6\x8D\xAE.txt': No such file or "
       "directory\r\n"},
      {{"r\xC3\xA9sultats.txt", "dossier_\xE6\x95\xB0\\out.bin"},
       "morvalde: cannot create output file 'dossier_\xE6\x95\xB0\\out.bin': No such file or "
       "directory\r\n"},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.arguments);
    EXPECT_EQ(r.status, 2u) << c.arguments[0];
    EXPECT_EQ(r.out, kBanner + c.message);
  }
  EXPECT_EQ(run({}).out, kBanner + "usage : morvalde <asci-file> <bin-file>\r\n");
}

TEST_F(WindowsCommandLine, RefusesTheInputUnderAnotherName) {
  const std::string input = "donn\xC3\xA9" "es_\xE6\x95\xB0.txt";
  write_file(path(input), kText);
  fs::create_directories(path("sub"));
  // A hard link is a second name for the same file, so comparing path text, even normalised,
  // cannot detect it.
  ASSERT_TRUE(CreateHardLinkW(path("lien_\xE6\x95\xB0.txt").c_str(), path(input).c_str(), nullptr));
  const std::vector<std::string> outputs = {input, "DONN\xC3\xA9" "ES_\xE6\x95\xB0.TXT",
                                            "sub\\..\\" + input, ".\\" + input,
                                            "lien_\xE6\x95\xB0.txt"};
  for (const std::string& output : outputs) {
    const Outcome r = run({input, output});
    EXPECT_EQ(r.status, 2u) << output;
    EXPECT_EQ(r.out, kBanner + "morvalde: input and output are the same file '" + output + "'\r\n");
    // The refusal must come before the output is opened for writing, which would empty the input.
    // Later rounds also need it intact.
    EXPECT_EQ(read_file(path(input)), kText) << output;
  }
}

TEST_F(WindowsCommandLine, PathsLongerThan260Characters) {
  fs::path deep = dir_;
  // Each folder name has 50 letters, "_" and one CJK character, 52 in all; with separators the six
  // add 318 characters to dir_.
  for (int i = 0; i < 6; ++i) deep /= std::wstring(50, static_cast<wchar_t>(L'a' + i)) + L"_\x6570";
  fs::create_directories(deep);
  const fs::path input = deep / L"r\u00E9sultats.txt", output = deep / L"sortie.bin";
  ASSERT_GT(output.wstring().size(), 300u);
  write_file(input, kText);
  std::string input_utf8, output_utf8;
  for (const fs::path* p : {&input, &output}) {
    // u8string() returns char8_t text, a type distinct from std::string, so the bytes are copied
    // through iterators.
    const std::u8string u8 = p->u8string();
    (p == &input ? input_utf8 : output_utf8).assign(u8.begin(), u8.end());
  }
  const Outcome r = run({input_utf8, output_utf8});
  EXPECT_EQ(r.status, 0u);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(hex(read_file(output)), hex(kExampleEntry + kExampleEntry));
}

}  // namespace
}  // namespace morvalde::testing
