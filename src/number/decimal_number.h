// The decimal value of a real token, as the token scanner hands it to the
// binary32 conversion: a sign, the leading significant digits and a decimal
// exponent.  It has a fixed size whatever the length of the token.
#pragma once

#include <cstdint>

namespace morvalde {

// Digits that fit a uint64_t whatever they are: 10^19 - 1 < 2^64.
inline constexpr int kLeadingDigits = 19;

// Significant digits kept for the exact comparison.  A binary32 midpoint
// (2s + 1) * 2^(e - 1), s < 2^24, e - 1 >= -150, has at most 113 significant
// decimal digits: (2s + 1) * 5^150 < 2^25 * 5^150 < 10^113.  A token whose
// first 128 digits are kept therefore compares with every midpoint near it
// exactly as the whole token would: a midpoint above the kept prefix is at
// least one unit of the prefix's last place above it, so the dropped tail
// can only matter when the prefix equals the midpoint, and then only whether
// the tail is zero.
inline constexpr int kMaxSignificantDigits = 128;

// Explicit exponents are accumulated up to this bound and then held.  Any
// token shorter than 10^15 bytes has a digit count far below it, so a held
// exponent still sends the value past the binary32 range on the same side.
inline constexpr std::int64_t kExponentLimit = 1'000'000'000'000'000;

// value = (-1)^negative * (digits as an integer) * 10^exponent
//         (+ a positive amount below one unit of the last kept digit when
//          dropped_nonzero is set)
struct DecimalNumber {
  bool negative = false;
  // Significant digits kept, leading zeros excluded; 0 means the value is 0.
  int digit_count = 0;
  // The first min(digit_count, kLeadingDigits) of them, as an integer.
  std::uint64_t leading = 0;
  // Digits kLeadingDigits + 1 up to kMaxSignificantDigits, one per byte.
  std::uint8_t trailing[kMaxSignificantDigits - kLeadingDigits] = {};
  // A non-zero digit beyond kMaxSignificantDigits was dropped.
  bool dropped_nonzero = false;
  std::int64_t exponent = 0;

  // Takes the next digit of the token, from its integer part or its fraction.
  // Leading zeros only move the exponent; digits past the kept ones only move
  // it (integer part) and mark the value inexact.
  void push_digit(unsigned digit, bool in_fraction) {
    if (digit_count == 0 && digit == 0) {
      exponent -= in_fraction;
      return;
    }
    if (digit_count >= kMaxSignificantDigits) {
      dropped_nonzero |= digit != 0;
      exponent += !in_fraction;
      return;
    }
    if (digit_count < kLeadingDigits) {
      leading = leading * 10 + digit;
    } else {
      trailing[digit_count - kLeadingDigits] = static_cast<std::uint8_t>(digit);
    }
    ++digit_count;
    exponent -= in_fraction;
  }
};

}  // namespace morvalde
