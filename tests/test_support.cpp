/*
 * Text passes through real temporary files so that the block-based input and output streams run
 * against a C FILE. A string is written to one file and rewound, then read in blocks of the
 * requested size. Conversion output goes to a second file and is read back as a string, while
 * field reads yield bit patterns. The remaining helpers build expected bytes or print them.
 */
#include "test_support.h"

#include <bit>
#include <cstdio>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>

#include <filesystem>
#endif

#include "record/result_record.h"
#include "streams/output_stream.h"

namespace morvalde::testing {

std::FILE* temporary_file() {
#if defined(_WIN32)
  // The C library's tmpfile makes its files in the root of the drive, and
  // under wine two test processes at once may take the same name: a name of
  // this process's own in the temporary folder, deleted at the close ("D").
  static int made = 0;
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("morvalde-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made));
  // Binary mode keeps CR LF pairs and 0x1A bytes exactly as written.
  std::FILE* file = _wfopen(path.c_str(), L"w+bD");
#else
  std::FILE* file = std::tmpfile();
#endif
  if (file == nullptr) throw std::runtime_error("cannot make a temporary file");
  return file;
}

std::FILE* file_holding(const std::string& bytes) {
  std::FILE* file = temporary_file();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

std::string convert_text(const std::string& text, std::size_t block_size,
                         const Kernel& kernel) {
  std::FILE* in = file_holding(text);
  std::FILE* out = temporary_file();
  {
    InputStream input(in, block_size);
    input.begin();  // as the program does: UTF-16 is read as its characters
    OutputStream output(out, 4096);
    ResultTextReader reader(input, kernel);
    char line[kLineBufferSize];
    convert_results(reader, output, line);
    // Flushed before the rewind below, so that the read-back sees the whole output.
    output.flush();
  }
  std::string result;
  std::rewind(out);
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;)
    result.append(chunk, n);
  std::fclose(in);
  std::fclose(out);
  return result;
}

std::vector<std::uint32_t> read_reals(const std::string& text,
                                      std::size_t block_size) {
  std::FILE* in = file_holding(text);
  std::vector<std::uint32_t> patterns;
  {
    InputStream input(in, block_size);
    ResultTextReader reader(input);
    float value;
    // Bit patterns tell -0.0 from 0.0, which compare equal as floats.
    while (reader.read_field(value) == 1)
      patterns.push_back(std::bit_cast<std::uint32_t>(value));
  }
  std::fclose(in);
  return patterns;
}

std::string entry_of(const std::vector<std::uint32_t>& patterns) {
  std::string entry;
  for (std::uint32_t p : patterns)
    for (int i = 0; i < 4; ++i) entry.push_back(static_cast<char>(p >> (8 * i)));
  return entry;
}

std::string utf16_of(const std::string& text, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : text) {
    // The zero high byte comes first in big-endian order: "5" gives 00 35, otherwise 35 00.
    out += big_endian ? '\0' : c;
    out += big_endian ? c : '\0';
  }
  return out;
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so bytes from 0x80 up cannot give a negative index: 0xFE picks digits 15 and 14.
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace morvalde::testing
