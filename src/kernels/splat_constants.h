// Vector constants of one repeated value, for the record readers, read from
// memory.  In a long function that has run out of vector registers, GCC
// (12) builds such a constant anew each time it is used, from a general
// register (mov, then vmovd and vpbroadcast, or one vpbroadcast with
// AVX-512); read from memory, it is instead an operand of the instruction
// that uses it.  The tables are not const, so that the compiler cannot fold
// them back into built constants.  Each is 64 bytes, the widest register;
// a narrower one reads its start.  Each kernel reads them with its own
// splat<kPattern>(), the 64-bit pattern repeated in every element.
#pragma once

#include <cstdint>

namespace morvalde {

template <std::uint64_t kValue>
struct alignas(64) SplatTable {
  std::uint64_t lanes[8] = {kValue, kValue, kValue, kValue, kValue, kValue, kValue, kValue};
};

template <std::uint64_t kValue>
inline SplatTable<kValue> kSplat;

// The 64-bit pattern of a value repeated in every 32-bit doubleword, 16-bit
// word or byte: splat<kEveryByte<'-'>>() is a register of minus signs.
template <std::uint32_t kValue>
inline constexpr std::uint64_t kEveryDoubleword = kValue * std::uint64_t{0x100000001};
template <std::uint16_t kValue>
inline constexpr std::uint64_t kEveryWord = kEveryDoubleword<kValue * std::uint32_t{0x10001}>;
template <std::uint8_t kValue>
inline constexpr std::uint64_t kEveryByte =
    kEveryWord<static_cast<std::uint16_t>(kValue * 0x101)>;

}  // namespace morvalde
