#include "streams/utf16_text.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvalde {
namespace {

// One unit at a time.  Each unit is read before its character is written,
// and a character never lands after the unit it came from, so the loop
// works in place.
template <Utf16Order order>
void narrow_units(const unsigned char* in, std::size_t units, char* out) {
  constexpr int high = order == Utf16Order::kBigEndian ? 0 : 1;
  for (std::size_t i = 0; i < units; ++i) {
    const unsigned unit = unsigned{in[2 * i + high]} << 8 | in[2 * i + 1 - high];
    out[i] = unit < 0x80 ? static_cast<char>(unit) : kOtherCharacter;
  }
}

#if defined(__SSE2__)

// Sixteen units at a time: each unit's unsigned minimum with 0x80 (SSE2
// has a signed minimum only, so both sides are offset by 0x8000), packed to
// bytes.  Both loads come before the store, which lands before them.
template <Utf16Order order>
void narrow(const unsigned char* in, std::size_t units, char* out) {
  const __m128i offset = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i limit = _mm_set1_epi16(static_cast<short>(0x8000 + 0x80));
  const auto narrowed = [&](__m128i v) {
    if constexpr (order == Utf16Order::kBigEndian)
      v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    return _mm_xor_si128(_mm_min_epi16(_mm_xor_si128(v, offset), limit), offset);
  };
  std::size_t i = 0;
  for (; i + 16 <= units; i += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(narrowed(low), narrowed(high)));
  }
  narrow_units<order>(in + 2 * i, units - i, out + i);
}

#else

// Units are copied a chunk at a time to the stack before their characters
// are written, so that the compiler can vectorize the loop even when `out`
// overlaps `in`.
constexpr std::size_t kChunkUnits = 64;

template <Utf16Order order>
void narrow(const unsigned char* in, std::size_t units, char* out) {
  unsigned char chunk[2 * kChunkUnits];
  while (units > 0) {
    const std::size_t n = std::min(units, kChunkUnits);
    std::memcpy(chunk, in, 2 * n);
    narrow_units<order>(chunk, n, out);
    in += 2 * n;
    out += n;
    units -= n;
  }
}

#endif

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
