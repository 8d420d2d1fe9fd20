// The layout of a record's tokens counted from each token's end, for the
// record readers that read later records by it (the AVX2 and AVX-512
// kernels' forms).
// A column written with a fixed printf format ends each of its tokens the
// same way ("." and six digits, or "E", a sign and two digits); only the
// digits before the point and a leading sign vary.  The layout is learnt
// here, one token at a time, and a kernel turns it into the vector
// constants it reads by.
#pragma once

#include <cstdint>

#include "tokens/token_scan.h"

namespace morvalde {

// The tokens of a record: four integers, then eleven reals.
inline constexpr int kLayoutTokens = 15;

// Per token, in record order (16 places, the last left for a kernel's copy
// of a token), each counted from the token's end:
//  - exponent_part: the length of "e", its sign and its digits, 0 without;
//  - fraction_digits: the digits between the point and the exponent part;
//  - has_point: all ones when there is a point before the exponent part;
//  - exponent_digits: the exponent's digits, 1 to kMaxExponentDigits;
//  - exponent_sign: all ones when a sign follows the "e".
// The integers (tokens 0 to 3) have none of these.  Arrays of 32-bit
// elements, so that a kernel loads them as vectors.
struct alignas(64) RecordLayout {
  std::int32_t exponent_part[16];
  std::int32_t fraction_digits[16];
  std::int32_t has_point[16];
  std::int32_t exponent_digits[16];
  std::int32_t exponent_sign[16];
};

// Learns the layout of the record whose fifteen tokens have their edges at
// `edges` (token i from text + edges[2i] to the white space at
// text + edges[2i + 1]), as the record readers would read it: a real's
// exponent part starts at its first e or E, its point is the first before
// that.  False when a token could not be read by a layout: longer than 16
// characters, or an exponent part without digits or with more than
// kMaxExponentDigits.  Whether the digits are digits is not looked at: a
// record read by the layout checks its own.
inline bool learn_record_layout(const char* text, const std::uint32_t* edges,
                                RecordLayout& layout) {
  constexpr int kMaxLength = 16;
  layout = RecordLayout{};
  for (int t = 0; t < kLayoutTokens; ++t) {
    const char* const token = text + edges[2 * t];
    const int length = static_cast<int>(edges[2 * t + 1] - edges[2 * t]);
    if (length > kMaxLength) return false;
    if (t < 4) continue;  // an integer: digits, after an optional sign
    int mark = 0;
    while (mark < length && (token[mark] | 0x20) != 'e') ++mark;
    int point = 0;
    while (point < mark && token[point] != '.') ++point;
    if (point < mark) {
      layout.has_point[t] = -1;
      layout.fraction_digits[t] = mark - 1 - point;
    }
    if (mark == length) continue;
    const bool sign = mark + 1 < length && (token[mark + 1] == '+' || token[mark + 1] == '-');
    const int digits = length - mark - 1 - sign;
    if (digits < 1 || digits > token_scan_detail::kMaxExponentDigits) return false;
    layout.exponent_part[t] = length - mark;
    layout.exponent_digits[t] = digits;
    layout.exponent_sign[t] = sign ? -1 : 0;
  }
  return true;
}

}  // namespace morvalde
