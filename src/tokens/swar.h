// Eight digits at a time in a 64-bit word ("SIMD within a register").
// Portable C++; the first byte of the text is the lowest byte of the word on
// every platform (loaded little-endian).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace morvalde::swar {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// The eight bytes at p, the first in the lowest byte.
inline std::uint64_t load8(const char* p) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, p, sizeof word);
  } else {
    for (int i = 7; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(p[i]);
  }
  return word;
}

// The value of the first n bytes of chunk, n in 1..8, which must be digits.
// The digits are moved to the top of the word, so the bytes below act as
// leading zeros, then pairs, quads and octets are combined with one
// multiplication each.
inline std::uint64_t digits_value(std::uint64_t chunk, int n) {
  chunk = (chunk - 0x30 * kOnes) << (8 * (8 - n));
  chunk = (chunk * (10 * 256 + 1)) >> 8 & 0x00FF00FF00FF00FFull;
  chunk = (chunk * (100 * 65536 + 1)) >> 16 & 0x0000FFFF0000FFFFull;
  return (chunk * (10000 * 4294967296ull + 1)) >> 32;
}

}  // namespace morvalde::swar
