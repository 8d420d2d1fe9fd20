// The bit layouts of binary32 (float) and binary64 (double) that the
// conversion stages build and take apart.
#pragma once

#include <cstdint>

namespace morvalde {

// binary32: a sign bit, 8 exponent bits, 23 fraction bits.  Subnormals and
// the least normal binade are spaced 2^-149 apart.
inline constexpr int kBinary32FractionBits = 23;
inline constexpr int kBinary32MinQuantumExponent = -149;
inline constexpr std::uint32_t kBinary32SignBit = 0x80000000;
inline constexpr std::uint32_t kBinary32Infinity = 0x7F800000;

// binary64: 52 fraction bits, exponent bias 1023.
inline constexpr int kBinary64FractionBits = 52;
inline constexpr int kBinary64Bias = 1023;

}  // namespace morvalde
