#include "number/decimal_to_binary32.h"

#include <algorithm>

#include "number/binary32_exact.h"
#include "number/binary32_fast.h"
#include "number/float_layout.h"

namespace morvalde {
namespace {

// Where the leading digit stands at 10^P, the value lies in [10^P, 10^(P+1)).
// From P = 39 on it is at least 10^39 > 2^128: infinity.  Up to P = -47 it is
// below 10^-46 < 2^-150, half the least subnormal: zero.
constexpr std::int64_t kMinLeadingPower = -46;
constexpr std::int64_t kMaxLeadingPower = 38;

}  // namespace

std::uint32_t decimal_to_binary32(const DecimalNumber& n) {
  const std::uint32_t sign = n.negative ? kBinary32SignBit : 0;
  if (n.digit_count == 0) return sign;
  const std::int64_t leading_power = n.digit_count - 1 + n.exponent;
  if (leading_power > kMaxLeadingPower) return sign | kBinary32Infinity;
  if (leading_power < kMinLeadingPower) return sign;

  // The leading digits stand for the value to within 10^-18 of it; their
  // exponent q lies in the fast path's range by the bounds above.
  const int leading_count = std::min(n.digit_count, kLeadingDigits);
  const int q =
      static_cast<int>(n.exponent + (n.digit_count - leading_count));
  std::uint32_t bits;
  if (fast_binary32(n.leading, q, bits)) return sign | bits;
  // With every digit among the leading ones, they are the value itself.
  if (n.digit_count <= kLeadingDigits && exact_product_binary32(n.leading, q, bits))
    return sign | bits;
  return sign | exact_binary32(n, bits);
}

std::uint32_t short_decimal_to_binary32_exact(bool negative, std::uint64_t digits,
                                              int exponent) {
  DecimalNumber n;
  n.negative = negative;
  n.exponent = exponent;
  char text[kLeadingDigits];
  int length = 0;
  for (; digits != 0; digits /= 10) text[length++] = static_cast<char>(digits % 10);
  while (length > 0) n.push_digit(static_cast<unsigned>(text[--length]), false);
  return decimal_to_binary32(n);
}

}  // namespace morvalde
