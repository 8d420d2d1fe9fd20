#include "test_support.h"

#include <bit>
#include <cstdio>
#include <stdexcept>

#include "output_stream.h"
#include "result_record.h"

namespace morvalde::testing {

std::FILE* file_holding(const std::string& bytes) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) throw std::runtime_error("tmpfile failed");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

std::string convert_text(const std::string& text, std::size_t block_size) {
  std::FILE* in = file_holding(text);
  std::FILE* out = std::tmpfile();
  {
    InputStream input(in, block_size);
    OutputStream output(out, 4096);
    ResultTextReader reader(input);
    char line[kLineBufferSize];
    convert_results(reader, output, line);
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

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace morvalde::testing
