// What the run needs of the operating system beyond the C library: the
// command line and paths as UTF-8, opening files by such paths, knowing
// two names for one file, and messages that the console shows as written.
// POSIX in platform_files_posix.cpp, Windows in platform_files_windows.cpp.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace morvalde {

// The command-line arguments, the program's name first, as UTF-8 (on
// Windows from the wide command line, so that any character passes).
std::vector<std::string> command_line_arguments(int argc, char** argv);

// std::fopen for a UTF-8 path.
std::FILE* open_file(const std::string& path, const char* mode);

// True when `path` names the file that `opened` reads or writes, by any
// name or link and whatever its kind, a FIFO or pipe included.
bool is_same_file(std::FILE* opened, const std::string& path);

// True when `path` names the file that standard output writes to, where
// entries would mix with the messages; the null device, where nothing
// mixes, excepted.
bool is_standard_output(const std::string& path);

// Writes `text` (UTF-8, lines ending in \n) to standard output at once: as
// it stands to a file or pipe, and so that a Windows console shows every
// character.
void print_message(const std::string& text);

}  // namespace morvalde
