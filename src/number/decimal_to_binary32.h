// Decimal to binary32: the value of a real token rounded to the nearest
// binary32, an exact tie going to the smaller magnitude, a magnitude too
// large giving an infinity and one too small a subnormal or a zero, all of
// the token's sign.
#pragma once

#include <cstdint>

#include "number/binary32_fast.h"
#include "number/decimal_number.h"
#include "number/float_layout.h"

namespace morvalde {

// Returns the binary32 bit pattern for n.  Short values are settled by the
// fast path in double precision; values on or next to a midpoint go to the
// exact comparison.  Constant time: n holds at most kMaxSignificantDigits.
std::uint32_t decimal_to_binary32(const DecimalNumber& n);

// The exact path for the function below, out of line: the value as a
// DecimalNumber through decimal_to_binary32.
std::uint32_t short_decimal_to_binary32_exact(bool negative, std::uint64_t digits,
                                              int exponent);

// The same for (-1)^negative * digits * 10^exponent with digits < 10^19, the
// form the in-buffer token scanner gives.  Inline: this is the hot path.
inline std::uint32_t short_decimal_to_binary32(bool negative, std::uint64_t digits,
                                               int exponent) {
  const std::uint32_t sign = negative ? kBinary32SignBit : 0u;
  // With 1 <= digits < 10^19 the fast path's exponent range bounds the value
  // (see kMinFastExponent); outside it the value reads as zero or infinity.
  if (digits == 0 || exponent < kMinFastExponent) return sign;
  if (exponent > kMaxFastExponent) return sign | kBinary32Infinity;
  std::uint32_t bits;
  if (fast_binary32(digits, exponent, bits)) return sign | bits;
  // Next to a midpoint: the exact product of an integer decides it here,
  // without the exact comparison.
  if (exact_product_binary32(digits, exponent, bits)) return sign | bits;
  return short_decimal_to_binary32_exact(negative, digits, exponent);
}

}  // namespace morvalde
