// In-buffer scanning of the common tokens, for the fast path of a record.
// The text is classified 64 bytes at a time (white space, digits); tokens
// are then found and measured with bit operations on those masks, and their
// digits converted eight at a time.  The scanner gives up, and the caller
// falls back to the field reads, on anything it does not settle: a token of
// more than 16 digits in a part or 19 in all, an exponent of more than four
// digits, a character outside the token forms, no token at all.
#pragma once

#include <bit>
#include <cstdint>

#include "byte_classes.h"
#include "swar.h"

namespace morvalde {

// A real token of at most 19 digits (leading zeros included) with at most
// four exponent digits: its value is (-1)^negative * digits * 10^exponent.
struct ShortDecimal {
  bool negative;
  std::uint64_t digits;
  int exponent;
};

class TokenScanner {
 public:
  // Bytes a window must hold after a token's first character: more than the
  // longest token the scanner takes (sign, 19 digits, point, e, sign, four
  // exponent digits: 27).  The text must be readable up to 72 bytes past the
  // end of the data, where a zero byte stops every scan (the input buffer's
  // padding).
  static constexpr int kTokenRoom = 32;

  explicit TokenScanner(const char* p) { move_window(p); }

  // The position after the last token taken.
  const char* position() const { return base_ + offset_; }

  // Takes an integer token after white space: optional sign, digits.
  // Stores its value modulo 2^32, sign applied last.
  bool integer(std::uint32_t& value) {
    if (!skip_white_space()) return false;
    const char* const p = base_ + offset_;
    const bool negative = *p == '-';
    const int sign = (*p == '-') | (*p == '+');
    const int count = run_of_digits(offset_ + sign);
    if (count == 0 || count > kMaxPartDigits || offset_ + sign + count >= kWindowEnd)
      return false;
    const auto magnitude = static_cast<std::uint32_t>(digits_value(p + sign, count));
    value = negative ? 0u - magnitude : magnitude;
    offset_ += sign + count;
    return true;
  }

  // Takes a real token after white space: optional sign, digits, optionally
  // "." and digits, then optionally e or E, an optional sign and digits.
  bool real(ShortDecimal& out) {
    if (!skip_white_space()) return false;
    const char* const p = base_ + offset_;
    out.negative = *p == '-';
    int at = offset_ + ((*p == '-') | (*p == '+'));
    const int integer_start = at;
    const int integer_count = run_of_digits(at);
    at += integer_count;
    if (at >= kWindowEnd) return false;
    int fraction_count = 0;
    if (base_[at] == '.') {
      fraction_count = run_of_digits(at + 1);
      at += 1 + fraction_count;
      if (at >= kWindowEnd) return false;
    }
    const int digit_count = integer_count + fraction_count;
    if (digit_count == 0 || digit_count > kMaxDigits || integer_count > kMaxPartDigits ||
        fraction_count > kMaxPartDigits)
      return false;
    out.digits = digits_value(base_ + integer_start, integer_count) *
                     kPowersOfTen[fraction_count] +
                 digits_value(base_ + at - fraction_count, fraction_count);
    int exponent = 0;
    if ((base_[at] | 0x20) == 'e') {  // 'e' or 'E'
      ++at;
      const bool negative_exponent = base_[at] == '-';
      at += (base_[at] == '-') | (base_[at] == '+');
      for (int n = 0; base_[at] >= '0' && base_[at] <= '9'; ++at, ++n) {
        if (n == kMaxExponentDigits) return false;
        exponent = exponent * 10 + (base_[at] - '0');
      }
      if (negative_exponent) exponent = -exponent;
    }
    out.exponent = exponent - fraction_count;
    offset_ = at;
    return true;
  }

 private:
  // A run of digits that reaches the window's last byte may go on past it.
  static constexpr int kWindowEnd = 63;
  static constexpr int kMaxDigits = 19;         // 10^19 - 1 < 2^64
  static constexpr int kMaxPartDigits = 16;     // two SWAR words
  static constexpr int kMaxExponentDigits = 4;  // fits an int with room
  static constexpr std::uint64_t kPowersOfTen[] = {
      1,           10,           100,           1000,           10000,
      100000,      1000000,      10000000,      100000000,      1000000000,
      10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000,
      1000000000000000, 10000000000000000};

  void move_window(const char* p) {
    base_ = p;
    offset_ = 0;
    const ByteClasses classes = classify64(p);
    space_ = classes.space;
    // The last byte of the window counts as a non-digit, so that a run of
    // digits seen through the window always ends inside it.
    non_digit_ = ~classes.digit | (std::uint64_t{1} << 63);
  }

  // Moves offset_ to the next character that is not white space, with at
  // least kTokenRoom bytes of window after it.  False when 64 bytes of white
  // space stand in the way: the field reads take such input.
  bool skip_white_space() {
    std::uint64_t others = ~space_ >> offset_;
    if (others == 0) {
      move_window(base_ + offset_);
      others = ~space_;
      if (others == 0) return false;
    }
    offset_ += std::countr_zero(others);
    if (offset_ > 64 - kTokenRoom) move_window(base_ + offset_);
    return true;
  }

  // Length of the run of digits at offset `at` of the window (at <= 63); a
  // run that reaches byte 63 is cut there.
  int run_of_digits(int at) const { return std::countr_zero(non_digit_ >> at); }

  // The value of n digits at p, n in 0..16.
  static std::uint64_t digits_value(const char* p, int n) {
    if (n <= 8) return n == 0 ? 0 : swar::digits_value(swar::load8(p), n);
    return swar::digits_value(swar::load8(p), n - 8) * 100000000 +
           swar::digits_value(swar::load8(p + n - 8), 8);
  }

  const char* base_;
  int offset_;
  std::uint64_t space_;
  std::uint64_t non_digit_;
};

}  // namespace morvalde
