// Reading of the common tokens of up to 16 characters with SSE4.2 (SSSE3's
// byte shuffle and multiply-add among it), where the processor has it: the
// run-time check is kSse42Kernel.runs_here() (kernel.h), and the functions here
// may be called only when it is true.  They give what scan_integer and
// scan_real give (token_scan.h) for tokens of at most 16 characters; longer
// tokens are refused.
//
// The idea: one shuffle gathers the digits of the mantissa, the point left
// out, into a 16-byte register with the last digit in its last byte and
// zeros in front; one compare checks that all gathered bytes are digits;
// three multiply-adds turn them into two numbers of eight digits each.  The
// shuffle's control depends only on where the mantissa ends and where its
// point stands, so it comes from a table.
#pragma once

#include <cstdint>

#include "tokens/token_scan.h"

#if defined(MORVALDE_KERNEL_SSE42)
#define MORVALDE_SSE42_TOKEN_SCAN 1
#include "kernels/x86_intrinsics.h"
#define MORVALDE_SSE42_TARGET __attribute__((target("sse4.2,popcnt")))
#else
#define MORVALDE_SSE42_TARGET
#endif

namespace morvalde {

#if defined(MORVALDE_SSE42_TOKEN_SCAN)

namespace sse42_token_scan_detail {

// The longest token taken: one 16-byte register.
inline constexpr int kMaxLength = 16;
// A control byte with its top bit set makes the shuffle write a zero.
inline constexpr unsigned char kZero = 0x80;

// gather[m][t]: the shuffle control that puts bytes 0 to m - 1 of the token,
// byte t left out (t >= m: none), in order at the end of the register, the
// last at byte 15, and zeros in front.
struct GatherTable {
  unsigned char control[kMaxLength + 1][kMaxLength + 1][16];
};

constexpr GatherTable make_gather_table() {
  GatherTable table{};
  for (int m = 0; m <= kMaxLength; ++m) {
    for (int t = 0; t <= kMaxLength; ++t) {
      int source = m - 1;
      for (int j = 15; j >= 0; --j) {
        if (source == t) --source;
        table.control[m][t][j] =
            source >= 0 ? static_cast<unsigned char>(source) : kZero;
        --source;
      }
    }
  }
  return table;
}

alignas(16) inline constexpr GatherTable kGather = make_gather_table();

// keep[n]: the last n bytes of a register set, the others clear.
struct KeepTable {
  unsigned char mask[kMaxLength + 1][16];
};

constexpr KeepTable make_keep_table() {
  KeepTable table{};
  for (int n = 0; n <= kMaxLength; ++n)
    for (int j = 16 - n; j < 16; ++j) table.mask[n][j] = 0xFF;
  return table;
}

alignas(16) inline constexpr KeepTable kKeep = make_keep_table();

// Bit i set when byte i of v (text less '0' in every byte) is 0 to 9, i.e.
// was a digit: any other byte is above 9 once '0' is taken off, wrapping
// below it.
MORVALDE_SSE42_TARGET inline std::uint32_t digit_bytes(__m128i v) {
  const __m128i nine = _mm_set1_epi8(9);
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, nine), nine)));
}

// The digits of a token: the value of the `count` digits gathered from
// bytes 0 to end - 1 of v (the token less '0' in every byte), byte `skip`
// left out.  False when one of them is not a digit.
MORVALDE_SSE42_TARGET inline bool gathered_value(__m128i v, int end, int skip, int count,
                                                  std::uint64_t& value) {
  const __m128i control =
      _mm_load_si128(reinterpret_cast<const __m128i*>(kGather.control[end][skip]));
  const __m128i keep = _mm_load_si128(reinterpret_cast<const __m128i*>(kKeep.mask[count]));
  const __m128i digits = _mm_and_si128(_mm_shuffle_epi8(v, control), keep);
  // Every byte must be 0 to 9: the gathered digits, and zeros in front.
  if (digit_bytes(digits) != 0xFFFF) return false;
  // Pairs, fours, eights: byte 2k is the more significant of pair k.
  const __m128i pairs = _mm_maddubs_epi16(digits, _mm_set1_epi16(0x010A));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
  const __m128i eights =
      _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710));
  const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
  value = (both & 0xFFFFFFFF) * 100000000 + (both >> 32);
  return true;
}

}  // namespace sse42_token_scan_detail

// As scan_integer, for a token of at most 16 characters.  The text must be
// readable 16 bytes from p.
MORVALDE_SSE42_TARGET inline bool sse42_scan_integer(const char* p, int length,
                                                       std::uint32_t& value) {
  using namespace sse42_token_scan_detail;
  if (length > kMaxLength) return false;
  const int sign = (*p == '-') | (*p == '+');
  const int count = length - sign;
  const __m128i v = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                 _mm_set1_epi8('0'));
  std::uint64_t magnitude;
  if (count == 0 || !gathered_value(v, length, length, count, magnitude)) return false;
  value = *p == '-' ? 0u - static_cast<std::uint32_t>(magnitude)
                    : static_cast<std::uint32_t>(magnitude);
  return true;
}

// As scan_real, for a token of at most 16 characters.  The text must be
// readable 24 bytes from p.
MORVALDE_SSE42_TARGET inline bool sse42_scan_real(const char* p, int length,
                                                    ShortDecimal& out) {
  using namespace sse42_token_scan_detail;
  if (length > kMaxLength) return false;
  const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const auto marks = static_cast<std::uint32_t>(_mm_movemask_epi8(
      _mm_cmpeq_epi8(_mm_or_si128(text, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'))));
  const auto points =
      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8('.'))));
  // The mantissa ends at the first exponent mark or with the token; its
  // point is the first one before that end.  A second point is gathered
  // with the digits and refused there.
  const int mantissa_end = __builtin_ctz(marks | std::uint32_t{1} << length);
  const int point_at = __builtin_ctz(points | std::uint32_t{1} << mantissa_end);
  const int has_point = point_at < mantissa_end;
  const int sign = (*p == '-') | (*p == '+');
  const int digit_count = mantissa_end - sign - has_point;
  const __m128i v = _mm_sub_epi8(text, _mm_set1_epi8('0'));
  std::uint64_t digits;
  if (digit_count == 0 || !gathered_value(v, mantissa_end, point_at, digit_count, digits))
    return false;
  int exponent = 0;
  if (mantissa_end < length) {
    if (!token_scan_detail::read_exponent(p, mantissa_end, length, digit_bytes(v), exponent))
      return false;
  }
  out.negative = *p == '-';
  out.digits = digits;
  out.exponent = exponent - (has_point ? mantissa_end - point_at - 1 : 0);
  return true;
}

#endif

}  // namespace morvalde
