// The 60-byte entry of the binary results file, which the record and every
// kernel write: the fifteen values in record order, 4 bytes each,
// little-endian, bit for bit.  It depends on nothing else of the program.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace morvalde {

inline constexpr int kFieldsPerRecord = 15;
inline constexpr std::size_t kEntrySize = 60;

// Stores the entry of the fifteen values' bit patterns, in record order.
// Inline: the SSE4.2 and portable kernels store every entry through it.
inline void store_entry(const std::uint32_t (&values)[kFieldsPerRecord], unsigned char* entry) {
  // On a little-endian processor the values are already in the entry's
  // byte order: one copy of 60 bytes.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(entry, values, kEntrySize);
  } else {
    for (int i = 0; i < kFieldsPerRecord; ++i)
      for (int b = 0; b < 4; ++b)
        entry[4 * i + b] = static_cast<unsigned char>(values[i] >> (8 * b));
  }
}

}  // namespace morvalde
