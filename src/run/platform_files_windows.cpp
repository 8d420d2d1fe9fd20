// Windows: the wide command line and wide file names, so that a path of
// any Unicode characters works whatever the code page, and file identity
// from the volume and file index, which is the same for every name of one
// file (a different case, "..", a hard link).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "run/platform_files.h"

namespace morvalde {
namespace {

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                    nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.pop_back();  // the terminating zero
  return out;
}

// The identity of the file behind `handle`: false for what has none (a
// pipe, the console, the null device).
bool identity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info);
}

bool same_identity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// Whether `path` names the file behind `handle`.  The path is opened for no
// access at all, which neither changes the file nor waits for it.
bool names_file_of(HANDLE handle, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION a, b;
  if (!identity(handle, a)) return false;
  const HANDLE other =
      CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  const bool same = identity(other, b) && same_identity(a, b);
  CloseHandle(other);
  return same;
}

}  // namespace

std::vector<std::string> command_line_arguments(int, char**) {
  int count = 0;
  wchar_t** const wide_arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(utf8(wide_arguments[i]));
  LocalFree(wide_arguments);
  return arguments;
}

void report_write_signals_as_errors() {}  // a failed write raises no signal here

std::FILE* open_file(const std::string& path, const char* mode) {
  return _wfopen(wide(path).c_str(), wide(mode).c_str());
}

// Opening a named pipe does not wait for its other end here.
std::FILE* open_input(const std::string& path) { return open_file(path, "rb"); }

bool await_input(std::FILE*) { return true; }

std::size_t input_block_size(std::FILE*, std::size_t usual) { return usual; }

// The console alone: the null device is a character device too, which
// _isatty would count.
bool is_terminal(std::FILE* file) {
  DWORD mode;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), &mode) != 0;
}

bool is_same_file(std::FILE* opened, const std::string& path) {
  return names_file_of(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(opened))), path);
}

bool is_standard_output(const std::string& path) {
  return names_file_of(GetStdHandle(STD_OUTPUT_HANDLE), path);
}

void print_message(const std::string& text) {
  std::fflush(stdout);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  if (GetConsoleMode(out, &mode)) {
    // A console shows UTF-16 whatever its code page; its line ends are
    // CR LF.
    std::string lines;
    for (const char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::wstring w = wide(lines);
    DWORD written;
    WriteConsoleW(out, w.data(), static_cast<DWORD>(w.size()), &written, nullptr);
  } else {
    // A file or pipe gets UTF-8; standard output is in text mode, which
    // writes each \n as CR LF.
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
}

}  // namespace morvalde
