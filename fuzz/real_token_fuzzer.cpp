// Fuzz target: arbitrary bytes read as a sequence of real fields, by the
// field read (block size from the first byte) and by the in-buffer readers,
// each token's pattern compared with the exact reference.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decimal_to_binary32.h"
#include "exact_reference.h"
#include "result_record.h"
#include "test_support.h"
#include "token_scan.h"
#include "vector_token_scan.h"
#include "wide_record_scan.h"

namespace {

void fail(const std::string& what, const std::string& token, std::uint32_t got,
          std::uint32_t expected) {
  std::fprintf(stderr, "%s: token \"%s\": got %08X, expected %08X\n", what.c_str(),
               token.c_str(), got, expected);
  std::abort();
}

bool is_space(char c) { return c == ' ' || (c >= 9 && c <= 13); }

#if defined(MORVALDE_WIDE_RECORD_SCAN)
// A record of four zeros and the token in all eleven real places, through
// the record-at-once reader; false when it refuses the record.
MORVALDE_WIDE_TARGET bool read_as_record(const std::string& token,
                                         std::uint32_t (&values)[morvalde::kFieldsPerRecord]) {
  std::string text = "0 0 0 0 ";
  for (int i = 4; i < morvalde::kFieldsPerRecord; ++i) text += token + " ";
  const std::size_t size = (text.size() + 63) / 64 * 64;
  text.append(size - text.size(), ' ');
  text.append(128, '\0');
  std::vector<std::uint32_t> edges(morvalde::token_index_room(size));
  return morvalde::wide_index_tokens(text.data(), size, edges.data()) ==
             morvalde::kFieldsPerRecord &&
         morvalde::wide_read_record(text.data(), edges.data(), values);
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t block = 1 + data[0] % 16;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  text = text.substr(0, text.find('\x1A'));

  // The field read, token by token, against the reference on the same token.
  std::FILE* file = morvalde::testing::file_holding(text);
  {
    morvalde::InputStream input(file, block);
    morvalde::ResultTextReader reader(input);
    std::size_t at = 0;
    for (;;) {
      while (at < text.size() && is_space(text[at])) ++at;
      float value;
      const int result = reader.read_field(value);
      if (result != 1) break;
      // The token the reader took is the longest run of the real form at `at`.
      std::size_t end = at;
      if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      if (end < text.size() && text[end] == '.') ++end;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        ++end;
        if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      }
      const std::string token = text.substr(at, end - at);
      const std::uint32_t expected = morvalde::testing::reference_binary32(token);
      if (std::bit_cast<std::uint32_t>(value) != expected)
        fail("field read", token, std::bit_cast<std::uint32_t>(value), expected);
      at = end;
    }
  }
  std::fclose(file);

  // The in-buffer readers on the first token, where they take it: the
  // portable one, and the vector and record-at-once ones where the
  // processor has them.
  std::string padded = text;
  padded.append(200, '\0');
  const char* start = padded.data();
  while (is_space(*start)) ++start;
  const char* end = start;
  while (*end != '\0' && !is_space(*end)) ++end;
  const int length = static_cast<int>(end - start);
  if (length > 0) {
    const std::string token(start, end);
    morvalde::ShortDecimal decimal;
    const bool taken = morvalde::scan_real(start, length, decimal);
    std::uint32_t got = 0;
    if (taken) {
      got = morvalde::short_decimal_to_binary32(decimal.negative, decimal.digits,
                                                decimal.exponent);
      const std::uint32_t expected = morvalde::testing::reference_binary32(token);
      if (got != expected) fail("in-buffer reader", token, got, expected);
    }
#if defined(MORVALDE_WIDE_RECORD_SCAN)
    std::uint32_t values[morvalde::kFieldsPerRecord];
    if (morvalde::wide_record_scan_supported()) {
      const bool wide_taken = read_as_record(token, values);
      if (wide_taken != (taken && length <= 16)) fail("record reader takes", token, wide_taken, 0);
      for (int i = 4; wide_taken && i < morvalde::kFieldsPerRecord; ++i)
        if (values[i] != got) fail("record reader", token, values[i], got);
    }
#endif
#if defined(MORVALDE_VECTOR_TOKEN_SCAN)
    morvalde::ShortDecimal vector_decimal;
    if (morvalde::vector_token_scan_supported() && length <= 16 &&
        (morvalde::vector_scan_real(start, length, vector_decimal) != taken ||
         (taken && (vector_decimal.negative != decimal.negative ||
                    vector_decimal.digits != decimal.digits ||
                    vector_decimal.exponent != decimal.exponent))))
      fail("vector reader", token, 0, 0);
#endif
  }
  return 0;
}
