// The in-buffer readers of the fast path, portable and vector, on measured
// tokens: what each takes, with which digits and exponent, and what each
// leaves to the field reads.  And the token index on the edges of its
// 64-byte chunks.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "token_index.h"
#include "token_scan.h"
#include "vector_token_scan.h"

namespace morvalde::testing {
namespace {

struct Decimal {
  bool negative;
  std::uint64_t digits;
  int exponent;
  bool operator==(const Decimal&) const = default;
};

std::ostream& operator<<(std::ostream& out, const std::optional<Decimal>& d) {
  if (!d) return out << "refused";
  return out << (d->negative ? "-" : "+") << d->digits << "e" << d->exponent;
}

// The token followed by white space and the zero padding the input buffer
// keeps after its data.
std::string padded(const std::string& token) { return token + " " + std::string(64, '\0'); }

std::optional<Decimal> portable_real(const std::string& token) {
  const std::string text = padded(token);
  ShortDecimal d;
  if (!scan_real(text.data(), static_cast<int>(token.size()), d)) return std::nullopt;
  return Decimal{d.negative, d.digits, d.exponent};
}

std::optional<Decimal> vector_real(const std::string& token) {
#if defined(MORVALDE_VECTOR_TOKEN_SCAN)
  const std::string text = padded(token);
  ShortDecimal d;
  if (!vector_scan_real(text.data(), static_cast<int>(token.size()), d)) return std::nullopt;
  return Decimal{d.negative, d.digits, d.exponent};
#else
  (void)token;
  return std::nullopt;
#endif
}

std::optional<std::uint32_t> portable_integer(const std::string& token) {
  const std::string text = padded(token);
  std::uint32_t value;
  if (!scan_integer(text.data(), static_cast<int>(token.size()), value)) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> vector_integer(const std::string& token) {
#if defined(MORVALDE_VECTOR_TOKEN_SCAN)
  const std::string text = padded(token);
  std::uint32_t value;
  if (!vector_scan_integer(text.data(), static_cast<int>(token.size()), value))
    return std::nullopt;
  return value;
#else
  (void)token;
  return std::nullopt;
#endif
}

// The vector readers take tokens of up to 16 characters, and there give
// what the portable ones give.
bool vector_applies(const std::string& token) {
  return vector_token_scan_supported() && token.size() <= 16;
}

TEST(InBufferReaders, RealTokens) {
  const std::optional<Decimal> refused;
  const std::vector<std::pair<std::string, std::optional<Decimal>>> cases = {
      {"0", Decimal{false, 0, 0}},
      {"-297.905569", Decimal{true, 297905569, -6}},
      {"+1.5E+05", Decimal{false, 15, 4}},
      {"-1.0862369E-06", Decimal{true, 10862369, -13}},
      {"5567325.9634", Decimal{false, 55673259634, -4}},
      {".5", Decimal{false, 5, -1}},
      {"5.", Decimal{false, 5, 0}},
      {"-.5e-1", Decimal{true, 5, -2}},
      {"000.000100", Decimal{false, 100, -6}},
      {"1e1234", Decimal{false, 1, 1234}},
      {"1234567890123456", Decimal{false, 1234567890123456, 0}},  // 16 characters
      {"123456789012345.6", Decimal{false, 1234567890123456, -1}},
      {"1234567890.123456789", Decimal{false, 1234567890123456789, -9}},
      {"-9999999999999999.999", Decimal{true, 9999999999999999999u, -3}},
      // More than 16 digits in a part, 19 in all, or four in the exponent.
      {"12345678901234567", refused},
      {"0.12345678901234567", refused},
      {"1234567890.1234567890", refused},
      {"1e12345", refused},
      // Not of the token form, or only part of it: the field reads decide.
      {"-", refused}, {".", refused}, {"-.", refused}, {"+e5", refused},
      {"e5", refused}, {"1e", refused}, {"1e+", refused}, {"1.2.3", refused},
      {"1.5x", refused}, {"1-2", refused}, {"--1", refused}, {"1e5.0", refused},
      {"1e5e3", refused}, {"nan", refused}, {"1,5", refused}, {"\xd9\xa1", refused},
      {std::string("1\0" "2", 3), refused},
      {"1234567890123456789012345678901234", refused},  // 32 characters or more
  };
  for (const auto& [token, expected] : cases) {
    EXPECT_EQ(portable_real(token), expected) << "token \"" << token << "\"";
    if (vector_applies(token)) {
      EXPECT_EQ(vector_real(token), expected) << "vector, token \"" << token << "\"";
    }
  }
}

TEST(InBufferReaders, IntegerTokens) {
  const std::optional<std::uint32_t> refused;
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
      {"13388", 13388u},
      {"-2", 0xFFFFFFFEu},
      {"+7", 7u},
      {"4294967296", 0u},                          // modulo 2^32
      {"1234567890123456", 0x3C8ABAC0u},          // 16 digits, modulo 2^32
      {"-0000000000000001", 0xFFFFFFFFu},          // 16 digits after the sign
      {"12345678901234567", refused},              // 17 digits
      {"12.5", refused}, {"-", refused}, {"+-1", refused}, {"1e5", refused},
      {"x1", refused},
  };
  for (const auto& [token, expected] : cases) {
    EXPECT_EQ(portable_integer(token), expected) << "token \"" << token << "\"";
    if (vector_applies(token)) {
      EXPECT_EQ(vector_integer(token), expected) << "vector, token \"" << token << "\"";
    }
  }
}

// Tokens and runs of white space of every length across the edges of the
// 64-byte chunks, against a plain scan; a token that runs to the end of the
// text is not counted.
TEST(TokenIndex, AgreesWithPlainScan) {
  for (std::size_t first_gap = 0; first_gap < 70; ++first_gap) {
    std::string text(first_gap, ' ');
    for (int i = 0; text.size() < 256; ++i) {
      text += std::string(static_cast<std::size_t>(i % 7 + 1), 'x');
      text += i % 3 == 0 ? "\r\n" : (i % 5 == 0 ? std::string(65, '\t') : " ");
    }
    text.resize(256);
    std::vector<std::uint32_t> starts(token_index_room(256)), ends(token_index_room(256));
    const std::size_t count = index_tokens(text.data(), 256, starts.data(), ends.data());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
    for (std::uint32_t i = 0; i < 256;) {
      if (text[i] == ' ' || (text[i] >= 9 && text[i] <= 13)) {
        ++i;
        continue;
      }
      std::uint32_t end = i;
      while (end < 256 && !(text[end] == ' ' || (text[end] >= 9 && text[end] <= 13))) ++end;
      if (end < 256) expected.push_back({i, end});
      i = end;
    }
    ASSERT_EQ(count, expected.size()) << "first gap " << first_gap;
    for (std::size_t i = 0; i < count; ++i)
      EXPECT_EQ(std::make_pair(starts[i], ends[i]), expected[i]) << "token " << i;
  }
}

}  // namespace
}  // namespace morvalde::testing
