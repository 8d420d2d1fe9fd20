// Classifies 64 bytes of text at once: which are white space and which are
// digits, one bit per byte.  SSE2 (part of every x86-64) where the compiler
// offers it, a plain loop elsewhere.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvalde {

// Bit i describes byte i of the 64.
struct ByteClasses {
  std::uint64_t space;  // space, or tab, LF, VT, FF, CR (9 to 13)
  std::uint64_t digit;  // '0' to '9'
};

#if defined(__SSE2__)

// SSE2 compares bytes as signed; an unsigned test b - lo < n becomes the
// signed test (b - lo - 128) < (n - 128).
inline ByteClasses classify64(const char* p) {
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i tab_shift = _mm_set1_epi8(static_cast<char>(9 + 128));
  const __m128i tab_limit = _mm_set1_epi8(static_cast<char>(5 - 128));
  const __m128i digit_shift = _mm_set1_epi8(static_cast<char>('0' + 128));
  const __m128i digit_limit = _mm_set1_epi8(static_cast<char>(10 - 128));
  ByteClasses classes{0, 0};
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i is_space =
        _mm_or_si128(_mm_cmpeq_epi8(v, space),
                     _mm_cmplt_epi8(_mm_sub_epi8(v, tab_shift), tab_limit));
    const __m128i is_digit = _mm_cmplt_epi8(_mm_sub_epi8(v, digit_shift), digit_limit);
    classes.space |= static_cast<std::uint64_t>(
                         static_cast<std::uint16_t>(_mm_movemask_epi8(is_space)))
                     << (16 * i);
    classes.digit |= static_cast<std::uint64_t>(
                         static_cast<std::uint16_t>(_mm_movemask_epi8(is_digit)))
                     << (16 * i);
  }
  return classes;
}

#else

inline ByteClasses classify64(const char* p) {
  ByteClasses classes{0, 0};
  for (int i = 0; i < 64; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    classes.space |= static_cast<std::uint64_t>(b == ' ' || (b >= 9 && b <= 13)) << i;
    classes.digit |= static_cast<std::uint64_t>(b >= '0' && b <= '9') << i;
  }
  return classes;
}

#endif

}  // namespace morvalde
