// What the run needs of the operating system beyond the C library: the
// command line and paths as UTF-8, opening files by such paths, knowing
// two names for one file, reading pipes, and messages that the console
// shows as written.
// POSIX in platform_files_posix.cpp, Windows in platform_files_windows.cpp.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace morvalde {

// The command-line arguments, the program's name first, as UTF-8 (on
// Windows from the wide command line, so that any character passes).
std::vector<std::string> command_line_arguments(int argc, char** argv);

// Makes the signals that a write can raise (a reader gone, a file size
// limit) fail the write instead of ending the process, so that the run can
// report them; a message that cannot be written is then simply lost.
void report_write_signals_as_errors();

// std::fopen for a UTF-8 path.
std::FILE* open_file(const std::string& path, const char* mode);

// Opens the input for reading without waiting: a FIFO without a writer
// yet is opened at once, so that it can be checked before the run waits
// for its data (await_input).  nullptr with errno on failure.
std::FILE* open_input(const std::string& path);

// Waits until a FIFO opened by open_input has a writer that has written or
// gone, and makes every later read of the input wait for its data.  False
// with errno on failure.
bool await_input(std::FILE* input);

// The read block for the input: larger for a pipe or FIFO, whose buffer it
// asks the system to enlarge to match (where that is refused, the usual
// block).
std::size_t input_block_size(std::FILE* input, std::size_t usual);

// True when `file` is a terminal, where entries must not go.
bool is_terminal(std::FILE* file);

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
