#include "number/binary32_exact.h"

#include <algorithm>

#include "number/big_integer.h"
#include "number/binary32_fast.h"
#include "number/float_layout.h"

namespace morvalde {
namespace {

constexpr std::uint32_t kFractionMask = (1u << kBinary32FractionBits) - 1;
// A pattern with exponent field e > 0 stands for (2^23 + fraction) * 2^(e - 150),
// one with e = 0 (subnormal) for fraction * 2^-149.
constexpr int kExponentOffset = 150;

// Decimal digits that fit one multiply_add: 10^9 < 2^32.
constexpr int kDigitsPerChunk = 9;
constexpr std::uint32_t kPowersOfTen[kDigitsPerChunk + 1] = {
    1,      10,      100,      1000,      10000,
    100000, 1000000, 10000000, 100000000, 1000000000};

// The kept digits of n as one integer.
BigInteger kept_digits(const DecimalNumber& n) {
  BigInteger digits(n.leading);
  const int trailing_count = n.digit_count - kLeadingDigits;
  for (int i = 0; i < trailing_count; i += kDigitsPerChunk) {
    const int chunk_end = std::min(trailing_count, i + kDigitsPerChunk);
    std::uint32_t chunk = 0;
    for (int j = i; j < chunk_end; ++j) chunk = chunk * 10 + n.trailing[j];
    digits.multiply_add(kPowersOfTen[chunk_end - i], chunk);
  }
  return digits;
}

// 5^k for every k the comparison can need: |q| <= 173 (see compare below).
constexpr int kMaxPowerOfFive = 180;

const BigInteger& power_of_five(int k) {
  static const auto* const table = [] {
    auto* powers = new BigInteger[kMaxPowerOfFive + 1];
    powers[0] = BigInteger(1);
    for (int i = 1; i <= kMaxPowerOfFive; ++i) {
      powers[i] = powers[i - 1];
      powers[i].multiply_add(5);
    }
    return powers;
  }();
  return table[k];
}

// compare_with_midpoint with the kept digits of n already as an integer.
int compare_digits_with_midpoint(const BigInteger& digits, const DecimalNumber& n,
                                 std::uint32_t pattern) {
  // The midpoint above a pattern is (2s + 1) * 2^(k - 1), where s * 2^k is
  // the pattern's value.
  const std::uint32_t field = pattern >> kBinary32FractionBits;
  const std::uint32_t fraction = pattern & kFractionMask;
  const std::uint32_t significand =
      field == 0 ? fraction : fraction | (1u << kBinary32FractionBits);
  const int binary_exponent =
      (field == 0 ? kBinary32MinQuantumExponent
                  : static_cast<int>(field) - kExponentOffset) - 1;

  // |n| = D * 10^q = D * 5^q * 2^q against M * 2^binary_exponent: move the
  // power of five to whichever side keeps it a multiplication, then shift
  // the side with the larger power of two.  With the leading digit at 10^P,
  // P in [-46, 38], and at most 128 digits, q lies in [-173, 38].
  const int q = static_cast<int>(n.exponent);
  BigInteger value = digits;
  BigInteger midpoint;
  if (q >= 0) {
    value.multiply_by_power_of_five(q);
    midpoint = BigInteger(2 * std::uint64_t{significand} + 1);
  } else {
    midpoint = power_of_five(-q);
    midpoint.multiply_add(2 * significand + 1);
  }
  if (q > binary_exponent) {
    value.shift_left(q - binary_exponent);
  } else {
    midpoint.shift_left(binary_exponent - q);
  }
  const int order = compare(value, midpoint);
  // Dropped digits lie below one unit of the last kept digit, and the
  // midpoint is a whole number of such units (see kMaxSignificantDigits).
  return order == 0 && n.dropped_nonzero ? 1 : order;
}

}  // namespace

int compare_with_midpoint(const DecimalNumber& n, std::uint32_t pattern) {
  return compare_digits_with_midpoint(kept_digits(n), n, pattern);
}

std::uint32_t exact_binary32(const DecimalNumber& n, std::uint32_t guess) {
  const BigInteger digits = kept_digits(n);
  std::uint32_t pattern = guess < kBinary32Infinity ? guess : kBinary32Infinity;
  while (pattern < kBinary32Infinity &&
         compare_digits_with_midpoint(digits, n, pattern) > 0)
    ++pattern;
  while (pattern > 0 && compare_digits_with_midpoint(digits, n, pattern - 1) <= 0)
    --pattern;
  return pattern;
}

}  // namespace morvalde
