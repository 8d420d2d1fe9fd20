#include "streams/utf16_text.h"

#include <algorithm>
#include <cstring>

namespace morvalde {
namespace {

// Units are copied a chunk at a time to the stack before their characters
// are written, so that the loop that narrows them reads and writes apart
// and can be vectorized even when `out` overlaps `in`.
constexpr std::size_t kChunkUnits = 64;

template <Utf16Order order>
void narrow(const unsigned char* in, std::size_t units, char* out) {
  constexpr int high = order == Utf16Order::kBigEndian ? 0 : 1;
  unsigned char chunk[2 * kChunkUnits];
  while (units > 0) {
    const std::size_t n = std::min(units, kChunkUnits);
    std::memcpy(chunk, in, 2 * n);
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned unit = unsigned{chunk[2 * i + high]} << 8 | chunk[2 * i + 1 - high];
      out[i] = unit < 0x80 ? static_cast<char>(unit) : kOtherCharacter;
    }
    in += 2 * n;
    out += n;
    units -= n;
  }
}

}  // namespace

Utf16Order utf16_order(const unsigned char* bytes, std::size_t size) {
  if (size < kByteOrderMarkSize) return Utf16Order::kNone;
  if (bytes[0] == 0xFF && bytes[1] == 0xFE) return Utf16Order::kLittleEndian;
  if (bytes[0] == 0xFE && bytes[1] == 0xFF) return Utf16Order::kBigEndian;
  return Utf16Order::kNone;
}

void narrow_utf16(const unsigned char* in, std::size_t units, char* out, Utf16Order order) {
  if (order == Utf16Order::kBigEndian)
    narrow<Utf16Order::kBigEndian>(in, units, out);
  else
    narrow<Utf16Order::kLittleEndian>(in, units, out);
}

}  // namespace morvalde
