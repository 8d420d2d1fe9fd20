// Fast conversion of a decimal value with few digits to binary32, done in
// double precision with an error bound, deciding only where the bound allows.
#pragma once

#include <bit>
#include <cstdint>

#include "number/float_layout.h"

namespace morvalde {

// Decimal exponents the fast path takes.  A value w * 10^q with
// 1 <= w < 10^19 lies below 10^-46 < 2^-150 (half the least subnormal, so it
// reads as zero) when q < -64, and at or above 10^39 > 2^128 (it reads as
// infinity) when q > 38; the caller settles those without converting.
inline constexpr int kMinFastExponent = -64;
inline constexpr int kMaxFastExponent = 38;

// Takes a positive, finite, normal double d.  Returns the bit pattern of the
// binary32 magnitude nearest to d, an exact tie going to the smaller one, and
// kBinary32Infinity where d lies beyond the largest finite value's upper
// midpoint.  Sets `near_midpoint` when a binary32 midpoint lies within
// `margin` units in the last place of d, so that a value known only to
// within that margin may round the other way.
std::uint32_t round_to_binary32(double d, std::uint64_t margin,
                                bool& near_midpoint);

// 10^q for q in [kMinFastExponent, kMaxFastExponent], each the double nearest
// to the exact power (the compiler rounds decimal literals correctly).
inline constexpr double kPowersOfTen[] = {
    1e-64, 1e-63, 1e-62, 1e-61, 1e-60, 1e-59, 1e-58, 1e-57,
    1e-56, 1e-55, 1e-54, 1e-53, 1e-52, 1e-51, 1e-50, 1e-49,
    1e-48, 1e-47, 1e-46, 1e-45, 1e-44, 1e-43, 1e-42, 1e-41,
    1e-40, 1e-39, 1e-38, 1e-37, 1e-36, 1e-35, 1e-34, 1e-33,
    1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25,
    1e-24, 1e-23, 1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17,
    1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,
    1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1,
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23,
    1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31,
    1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38,
};
static_assert(sizeof kPowersOfTen / sizeof kPowersOfTen[0] ==
              kMaxFastExponent - kMinFastExponent + 1);

// The product double(w) * 10^q carries three roundings to double (w, the
// power, the product), each at most half a unit in the last place, and the
// digits dropped from w add less than 10^-18 relative: in all under 7 units
// in the last place of the result.  The margin leaves ample room.
inline constexpr std::uint64_t kFastMargin = 64;

// Takes w >= 1 with at most 19 digits and q in [kMinFastExponent,
// kMaxFastExponent], standing for a value in [w * 10^q, (w + 1) * 10^q)
// (exactly w * 10^q when no digits were dropped).  Stores in `bits` the
// binary32 magnitude the value rounds to and returns true; or returns false
// where the value may lie on or next to a midpoint and only the exact
// comparison can tell, `bits` then holding a magnitude next to it.  (A flag
// and a reference rather than a returned pair: inlined, both stay in
// registers.)
// binary64: 52 fraction bits, exponent bias 1023.  Where the product lies
// in binary32's normal range [2^-126, 2^128), binary32 keeps 23 of those
// fraction bits and the 29 below decide the rounding: the hardware's
// conversion rounds to nearest, and agrees with our rule for ties when the
// dropped bits are not within the margin of exactly one half.  (The wide
// record reader makes the same check in vector lanes.)
namespace binary32_fast_detail {
inline constexpr std::uint64_t kMinNormalField = kBinary64Bias - 126;
inline constexpr std::uint64_t kNormalBinades = 254;
inline constexpr int kDroppedBits = kBinary64FractionBits - kBinary32FractionBits;
inline constexpr std::uint64_t kDroppedMask = (std::uint64_t{1} << kDroppedBits) - 1;
inline constexpr std::uint64_t kHalf = std::uint64_t{1} << (kDroppedBits - 1);

// Whether the positive double whose bits are `raw` lies in binary32's
// normal range (a NaN or an infinity does not).
constexpr bool in_normal_range(std::uint64_t raw) {
  return (raw >> kBinary64FractionBits) - kMinNormalField < kNormalBinades;
}

// Whether the non-negative double whose bits are `raw` is zero or lies in
// binary32's normal range: a product the vector readers settle without
// the scalar conversion when its dropped bits allow (a NaN is neither).
constexpr bool zero_or_normal(std::uint64_t raw) { return raw == 0 || in_normal_range(raw); }
}  // namespace binary32_fast_detail

inline bool fast_binary32(std::uint64_t w, int q, std::uint32_t& bits) {
  using namespace binary32_fast_detail;
  const double product =
      static_cast<double>(w) * kPowersOfTen[q - kMinFastExponent];
  const auto raw = std::bit_cast<std::uint64_t>(product);
  if (in_normal_range(raw)) {
    const std::uint64_t dropped = raw & kDroppedMask;
    bits = std::bit_cast<std::uint32_t>(static_cast<float>(product));
    return dropped - (kHalf - kFastMargin) > 2 * kFastMargin;
  }
  bool near_midpoint;
  bits = round_to_binary32(product, kFastMargin, near_midpoint);
  return !near_midpoint;
}

// Exact products.  With 0 <= q <= 22, w < 2^53 and w * 10^q < 2^53, both
// factors are exact in double and so is their product, an integer: the
// value itself, with no error to allow for.  Such a value may lie exactly
// on a midpoint, as an odd integer between 2^24 and 2^25 does (16777217,
// or 2.3456789E+07), where fast_binary32 cannot decide; the hardware would
// round it to even, and the rule takes the smaller magnitude, so the
// product's dropped bits are cleared first, and what is left converts
// exactly.  Takes w >= 1 and q standing for exactly w * 10^q (no digits
// dropped, unlike fast_binary32's).  Stores in `bits` the binary32
// magnitude it rounds to and returns true where the product is exact;
// returns false elsewhere.
inline bool exact_product_binary32(std::uint64_t w, int q, std::uint32_t& bits) {
  using namespace binary32_fast_detail;
  // 10^22 = 2^22 * 5^22 with 5^22 < 2^53: the largest power of ten exact in
  // double.
  constexpr int kMaxExactPower = 22;
  // Below 2^53 every integer is a double.  (A w of 2^53 or more converts to
  // 2^53 or more, and so does its product with 10^q >= 1.)
  constexpr double kExactLimit = 0x1p53;
  if (q < 0 || q > kMaxExactPower) return false;
  const double product = static_cast<double>(w) * kPowersOfTen[q - kMinFastExponent];
  if (!(product < kExactLimit)) return false;
  std::uint64_t raw = std::bit_cast<std::uint64_t>(product);
  if ((raw & kDroppedMask) == kHalf) raw &= ~kDroppedMask;
  bits = std::bit_cast<std::uint32_t>(static_cast<float>(std::bit_cast<double>(raw)));
  return true;
}

}  // namespace morvalde
