// Classifies bytes of text many at once, one bit per byte: 64 at a time
// into white space and the rest (to find the tokens) or by one byte's
// value (to find line ends), 16 or 32 at a time
// into the classes a number token is made of (its length is known by then).  SSE2 (part of every x86-64)
// where the compiler offers it, a plain loop elsewhere.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvalde {

// Bit i describes byte i; only the low 16 bits are used by classify16.
struct ByteClasses {
  std::uint32_t digit;     // '0' to '9'
  std::uint32_t point;     // '.'
  std::uint32_t exponent;  // 'e' or 'E'
};

// Bit i describes byte i of 64.
struct LineMasks {
  std::uint64_t space;            // white space, line feeds included
  std::uint64_t line_feed;
  std::uint64_t carriage_return;
};

#if defined(__SSE2__)

// SSE2 compares bytes as signed; an unsigned test b - lo < n becomes the
// signed test (b - lo - 128) < (n - 128).  b | 0x20 is 'e' for 'e' and 'E'
// only.
inline __m128i is_white_space16(__m128i v) {
  return _mm_or_si128(
      _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
      _mm_cmplt_epi8(_mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(9 + 128))),
                     _mm_set1_epi8(static_cast<char>(5 - 128))));
}

// Bit i set when byte i of the 64 at p is white space.
inline std::uint64_t white_space64(const char* p) {
  std::uint64_t space = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    space |= static_cast<std::uint64_t>(
                 static_cast<std::uint16_t>(_mm_movemask_epi8(is_white_space16(v))))
             << (16 * i);
  }
  return space;
}

// The white space (line feeds included), line feeds and carriage returns
// of the 64 bytes at p, bit i for byte i.
inline LineMasks line_masks64(const char* p) {
  LineMasks masks{0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const auto bits = [](__m128i m) {
      return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(m)));
    };
    masks.space |= bits(is_white_space16(v)) << (16 * i);
    masks.line_feed |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))) << (16 * i);
    masks.carriage_return |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))) << (16 * i);
  }
  return masks;
}

inline ByteClasses classify16(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i is_digit =
      _mm_cmplt_epi8(_mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>('0' + 128))),
                     _mm_set1_epi8(static_cast<char>(10 - 128)));
  const __m128i is_point = _mm_cmpeq_epi8(v, _mm_set1_epi8('.'));
  const __m128i is_exponent =
      _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'));
  return {static_cast<std::uint32_t>(_mm_movemask_epi8(is_digit)),
          static_cast<std::uint32_t>(_mm_movemask_epi8(is_point)),
          static_cast<std::uint32_t>(_mm_movemask_epi8(is_exponent))};
}

#else

inline std::uint64_t white_space64(const char* p) {
  std::uint64_t space = 0;
  for (int i = 0; i < 64; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    space |= static_cast<std::uint64_t>(b == ' ' || (b >= 9 && b <= 13)) << i;
  }
  return space;
}

inline LineMasks line_masks64(const char* p) {
  LineMasks masks{0, 0, 0};
  for (int i = 0; i < 64; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    masks.space |= static_cast<std::uint64_t>(b == ' ' || (b >= 9 && b <= 13)) << i;
    masks.line_feed |= static_cast<std::uint64_t>(b == '\n') << i;
    masks.carriage_return |= static_cast<std::uint64_t>(b == '\r') << i;
  }
  return masks;
}

inline ByteClasses classify16(const char* p) {
  ByteClasses classes{0, 0, 0};
  for (int i = 0; i < 16; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    classes.digit |= static_cast<std::uint32_t>(b >= '0' && b <= '9') << i;
    classes.point |= static_cast<std::uint32_t>(b == '.') << i;
    classes.exponent |= static_cast<std::uint32_t>((b | 0x20) == 'e') << i;
  }
  return classes;
}

#endif

// The same for 32 bytes: bits 16 to 31 describe bytes 16 to 31.
inline ByteClasses classify32(const char* p) {
  const ByteClasses low = classify16(p);
  const ByteClasses high = classify16(p + 16);
  return {low.digit | high.digit << 16, low.point | high.point << 16,
          low.exponent | high.exponent << 16};
}

}  // namespace morvalde
