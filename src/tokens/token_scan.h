// Reading of the common tokens in the buffer, for the fast path of a record.
// The token's place and length are known (see token_index.h); its bytes are
// classified 16 at a time (digits, point, exponent mark), checked whole
// against the token form with bit operations on those masks, and its digits
// converted eight at a time.  A reader gives up, and the caller falls back
// to the field reads, on anything it does not settle: a token of 32
// characters or more, of more than 16 digits in a part or 19 in all, with an
// exponent of no digits or more than four, or with any character outside the
// token form.
#pragma once

#include <bit>
#include <cstdint>

#include "tokens/byte_classes.h"
#include "tokens/swar.h"

namespace morvalde {

// A real token of at most 19 digits (leading zeros included) with at most
// four exponent digits: its value is (-1)^negative * digits * 10^exponent.
struct ShortDecimal {
  bool negative;
  std::uint64_t digits;
  int exponent;
};

// Whether an integer token (a record's first) may begin with `c`: a sign or
// a digit.  A record that begins otherwise is refused unread.
constexpr bool may_begin_integer(int c) {
  return c == '+' || c == '-' || (c >= '0' && c <= '9');
}

namespace token_scan_detail {

inline constexpr int kMaxLength = 31;         // classes of 32 bytes at most
inline constexpr int kMaxDigits = 19;         // 10^19 - 1 < 2^64
inline constexpr int kMaxPartDigits = 16;     // two SWAR words
inline constexpr int kMaxExponentDigits = 4;  // fits an int with room
inline constexpr std::uint64_t kIntegerPowersOfTen[] = {
    1,           10,           100,           1000,           10000,
    100000,      1000000,      10000000,      100000000,      1000000000,
    10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000,
    1000000000000000, 10000000000000000};

// Bits 0 to n - 1, n in 0..31.
inline std::uint32_t low_bits(int n) { return (std::uint32_t{1} << n) - 1; }

// The classes of the first `length` bytes at p (1 <= length <= kMaxLength).
inline ByteClasses token_classes(const char* p, int length) {
  return length <= 16 ? classify16(p) : classify32(p);
}

// The value of n digits at p, n in 0..16.
inline std::uint64_t digits_value(const char* p, int n) {
  if (n <= 8) return n == 0 ? 0 : swar::digits_value(swar::load8(p), n);
  return swar::digits_value(swar::load8(p), n - 8) * 100000000 +
         swar::digits_value(swar::load8(p + n - 8), 8);
}

// Reads the exponent of a token of `length` characters at p whose exponent
// mark stands at p[mark]: an optional sign, then 1 to kMaxExponentDigits
// digits up to the token's end.  `digit_bytes` has bit i set when p[i] is
// a digit.  False when the rest of the token is not of that form.
inline bool read_exponent(const char* p, int mark, int length, std::uint32_t digit_bytes,
                          int& exponent) {
  const char sign = p[mark + 1];
  const int digits_at = mark + 1 + ((sign == '-') | (sign == '+'));
  const int count = length - digits_at;
  const std::uint32_t digits = low_bits(length) & ~low_bits(digits_at);
  if (count == 0 || count > kMaxExponentDigits || (digit_bytes & digits) != digits)
    return false;
  exponent = static_cast<int>(swar::digits_value(swar::load8(p + digits_at), count));
  if (sign == '-') exponent = -exponent;
  return true;
}

}  // namespace token_scan_detail

// Both readers take the token of `length` characters at p (length >= 1) and
// read up to 40 bytes from p: the buffer must be readable that far.

// Reads an integer token: optional sign, 1 to 16 digits.  Stores its value
// modulo 2^32, sign applied last.
inline bool scan_integer(const char* p, int length, std::uint32_t& value) {
  using namespace token_scan_detail;
  const int sign = (*p == '-') | (*p == '+');
  const int count = length - sign;
  if (count == 0 || count > kMaxPartDigits) return false;
  const std::uint32_t digits = low_bits(length) & ~low_bits(sign);
  if ((token_classes(p, length).digit & digits) != digits) return false;
  const auto magnitude = static_cast<std::uint32_t>(digits_value(p + sign, count));
  value = *p == '-' ? 0u - magnitude : magnitude;
  return true;
}

// Reads a real token: optional sign, digits, optionally "." and digits, then
// optionally e or E, an optional sign and digits.
inline bool scan_real(const char* p, int length, ShortDecimal& out) {
  using namespace token_scan_detail;
  if (length > kMaxLength) return false;
  const ByteClasses classes = token_classes(p, length);
  const int sign = (*p == '-') | (*p == '+');
  const std::uint32_t in_token = low_bits(length);
  // The mantissa runs from after the sign to the exponent mark, if any.
  const std::uint32_t marks = classes.exponent & in_token;
  const int mantissa_end = marks != 0 ? std::countr_zero(marks) : length;
  const std::uint32_t mantissa = low_bits(mantissa_end) & ~low_bits(sign);
  const std::uint32_t point = classes.point & mantissa;
  if ((point & (point - 1)) != 0 || ((classes.digit | point) & mantissa) != mantissa)
    return false;
  const int point_at = point != 0 ? std::countr_zero(point) : mantissa_end;
  const int integer_count = point_at - sign;
  const int fraction_count = mantissa_end - point_at - (point != 0);
  const int digit_count = integer_count + fraction_count;
  if (digit_count == 0 || digit_count > kMaxDigits || integer_count > kMaxPartDigits ||
      fraction_count > kMaxPartDigits)
    return false;
  int exponent = 0;
  if (marks != 0 && !read_exponent(p, mantissa_end, length, classes.digit, exponent))
    return false;
  out.negative = *p == '-';
  out.digits = digits_value(p + sign, integer_count) * kIntegerPowersOfTen[fraction_count] +
               digits_value(p + point_at + 1, fraction_count);
  out.exponent = exponent - fraction_count;
  return true;
}

}  // namespace morvalde
