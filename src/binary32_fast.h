// Fast conversion of a decimal value with few digits to binary32, done in
// double precision with an error bound, deciding only where the bound allows.
#pragma once

#include <cstdint>

namespace morvalde {

// Bit pattern of the binary32 positive infinity.
inline constexpr std::uint32_t kBinary32Infinity = 0x7F800000;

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

struct FastConversion {
  std::uint32_t bits;  // binary32 magnitude, valid when decided
  bool decided;
};

// Takes w >= 1 with at most 19 digits and q in [kMinFastExponent,
// kMaxFastExponent], standing for a value in [w * 10^q, (w + 1) * 10^q)
// (exactly w * 10^q when no digits were dropped).  Returns the binary32
// magnitude the value rounds to, or decided = false where the value may lie
// on or next to a midpoint and only the exact comparison can tell.
FastConversion fast_binary32(std::uint64_t w, int q);

}  // namespace morvalde
