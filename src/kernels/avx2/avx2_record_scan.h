// Reading of whole records with AVX2 (and BMI1's tzcnt, POPCNT), where the
// processor has it: the run-time check is avx2_runs_here() (kernel.h), and
// the functions here may be called only when it is true.  They find the
// tokens of a stretch of text (avx2_index_tokens) and read a record of them
// (avx2_read_record).  For every token of at most 16 characters the result
// is what scan_integer, or scan_real and short_decimal_to_binary32, give; a
// token those refuse, or a longer one, makes its record refuse.  BMI2's
// pdep and pext are not used: AMD's Zen 1 and 2 run them in microcode, at
// 18 to 289 cycles.
//
// The idea: the record's tokens go two to a 32-byte register, one to each
// 16-byte lane (token 15 a copy of token 14).  Four compares give the places
// of signs, points, exponent marks and digits of both tokens as bit masks;
// from them a few scalar steps find where each mantissa ends and where its
// point stands, which pick the byte-shuffle control (from the SSE4.2
// reader's table) that gathers its digits right-aligned in its lane.
// Multiply-adds turn each lane's digits into two numbers of eight digits.
// The reals are then converted to binary32 four at a time in double
// precision, with the fast path's check of binary32_fast.h in each lane; a
// value it leaves open is settled one token at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "kernels/sse42/sse42_token_scan.h"
#include "number/binary32_fast.h"
#include "number/decimal_to_binary32.h"
#include "tokens/token_index.h"
#include "tokens/token_scan.h"

#if defined(MORVALDE_KERNEL_AVX2)
#define MORVALDE_AVX2_RECORD_SCAN 1
#include "kernels/x86_intrinsics.h"
#define MORVALDE_AVX2_TARGET __attribute__((target("avx2,bmi,popcnt,sse4.2")))
#else
#define MORVALDE_AVX2_TARGET
#endif

namespace morvalde {

#if defined(MORVALDE_AVX2_RECORD_SCAN)

namespace avx2_record_scan_detail {

inline constexpr int kRecordTokens = 15;
inline constexpr int kMaxLength = vector_token_scan_detail::kMaxLength;  // 16

// The two 16-byte rows at low and high as the lanes of one register.
MORVALDE_AVX2_TARGET inline __m256i lanes(const unsigned char* low, const unsigned char* high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(low))),
      _mm_load_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// Bit i set where byte i of v equals c.
MORVALDE_AVX2_TARGET inline std::uint32_t bytes_equal(__m256i v, char c) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(c))));
}

// Bit i set where byte i of v (text less '0') is 0 to 9, i.e. was a digit.
MORVALDE_AVX2_TARGET inline std::uint32_t digit_bytes(__m256i v) {
  const __m256i nine = _mm256_set1_epi8(9);
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(v, nine), nine)));
}

// The value of one lane's sixteen right-aligned digits, from the two
// numbers of eight digits that the multiply-adds leave in its low 64 bits.
inline std::uint64_t sixteen_digits(std::uint64_t eights) {
  return (eights & 0xFFFFFFFF) * 100000000 + (eights >> 32);
}

// w < 10^16 < 2^54 to double, rounded once, in four lanes: AVX2 has no
// conversion of 64-bit integers.  The high and low 32 bits become doubles
// exactly, as the fractions of 2^84 + hi * 2^32 and 2^52 + lo; the first
// less 2^84 + 2^52 is exact, and adding the second rounds once.
MORVALDE_AVX2_TARGET inline __m256d to_double(__m256i w) {
  const __m256i high = _mm256_or_si256(_mm256_srli_epi64(w, 32),
                                       _mm256_set1_epi64x(0x4530000000000000));
  const __m256i low = _mm256_blend_epi32(w, _mm256_set1_epi64x(0x4330000000000000), 0xAA);
  const __m256d high_less = _mm256_sub_pd(_mm256_castsi256_pd(high),
                                          _mm256_set1_pd(0x1p84 + 0x1p52));
  return _mm256_add_pd(high_less, _mm256_castsi256_pd(low));
}

// The fast conversion of binary32_fast.h in four lanes: the binary32
// magnitudes of w * 10^q, and a mask of the lanes it settles (w nonzero, q
// in the table's range, the product normal and clear of a midpoint), one
// bit a lane.  The product is the scalar conversion's to the bit, so a
// lane it settles holds what that gives.
MORVALDE_AVX2_TARGET inline __m128 convert_four(__m256i w, __m128i q, int& settled) {
  using namespace binary32_fast_detail;
  constexpr int kLastPower = kMaxFastExponent - kMinFastExponent;
  const __m128i index = _mm_sub_epi32(q, _mm_set1_epi32(kMinFastExponent));
  // In range as unsigned: below 0 wraps above the last power.
  const __m128i clamped = _mm_min_epu32(index, _mm_set1_epi32(kLastPower));
  const __m128i in_range = _mm_cmpeq_epi32(clamped, index);
  const __m256d power = _mm256_i32gather_pd(kPowersOfTen, clamped, 8);
  const __m256d product = _mm256_mul_pd(to_double(w), power);
  const __m256i raw = _mm256_castpd_si256(product);
  const __m256i field = _mm256_srli_epi64(raw, kBinary64FractionBits);
  const __m256i normal = _mm256_and_si256(
      _mm256_cmpgt_epi64(field, _mm256_set1_epi64x(kMinNormalField - 1)),
      _mm256_cmpgt_epi64(_mm256_set1_epi64x(kMinNormalField + kNormalBinades), field));
  // (dropped - (kHalf - kFastMargin)) > 2 kFastMargin as unsigned: below
  // zero or above 2 kFastMargin as signed, the dropped bits being < 2^29.
  const __m256i off_half = _mm256_sub_epi64(_mm256_and_si256(raw, _mm256_set1_epi64x(kDroppedMask)),
                                            _mm256_set1_epi64x(kHalf - kFastMargin));
  const __m256i clear = _mm256_or_si256(
      _mm256_cmpgt_epi64(_mm256_setzero_si256(), off_half),
      _mm256_cmpgt_epi64(off_half, _mm256_set1_epi64x(2 * kFastMargin)));
  const __m256i nonzero = _mm256_xor_si256(_mm256_cmpeq_epi64(w, _mm256_setzero_si256()),
                                           _mm256_set1_epi64x(-1));
  const __m256i fast = _mm256_and_si256(_mm256_cvtepi32_epi64(in_range), nonzero);
  settled = _mm256_movemask_pd(
      _mm256_castsi256_pd(_mm256_and_si256(_mm256_and_si256(fast, normal), clear)));
  return _mm256_cvtpd_ps(product);
}

}  // namespace avx2_record_scan_detail

// As index_tokens (token_index.h), with the same contract: the white-space
// mask of 64 bytes comes from two compares of each half.
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline std::size_t avx2_index_tokens(
    const char* p, std::size_t size, std::uint32_t* edges) {
  // Space, or 9 to 13 (tab, LF, VT, FF, CR): less 9, at most 4 unsigned.
  const auto white_space = [](const char* q) MORVALDE_AVX2_TARGET {
    const auto half = [](const char* h) MORVALDE_AVX2_TARGET {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h));
      const __m256i control = _mm256_sub_epi8(v, _mm256_set1_epi8(9));
      const __m256i space = _mm256_or_si256(
          _mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')),
          _mm256_cmpeq_epi8(_mm256_min_epu8(control, _mm256_set1_epi8(4)), control));
      return static_cast<std::uint32_t>(_mm256_movemask_epi8(space));
    };
    return std::uint64_t{half(q)} | std::uint64_t{half(q + 32)} << 32;
  };
  return index_token_edges(p, size, edges, white_space, token_index_detail::append_places);
}

// Reads the fifteen tokens of a record, token i at text + edges[2i] with
// the white space after it at text + edges[2i + 1] (the edges as
// index_tokens stores them; 40 bytes readable from each token's start),
// and stores the values in record order: the integers as scan_integer
// gives them, the reals' binary32 patterns.  False when a token is longer
// than 16 characters or not of the form its reader takes; the values are
// then unspecified.
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline bool avx2_read_record(
    const char* text, const std::uint32_t* edges,
    std::uint32_t (&values)[avx2_record_scan_detail::kRecordTokens]) {
  using namespace avx2_record_scan_detail;
  using vector_token_scan_detail::kGather;
  using vector_token_scan_detail::kKeep;
  constexpr int kTokens = kRecordTokens + 1;  // the last a copy of token 14

  std::uint32_t start[kTokens];
  int length[kTokens];
  bool too_long = false;
  for (int i = 0; i < kRecordTokens; ++i) {
    start[i] = edges[2 * i];
    length[i] = static_cast<int>(edges[2 * i + 1] - edges[2 * i]);
    too_long |= length[i] > kMaxLength;
  }
  if (too_long) return false;
  start[15] = start[14];
  length[15] = length[14];

  alignas(32) std::uint64_t w[kTokens];
  alignas(16) std::int32_t q[kTokens];
  std::uint32_t negative = 0;  // bit i: token i has a minus
  bool ok = true;
  for (int r = 0; r < kTokens / 2; ++r) {
    const __m256i token_text = _mm256_loadu2_m128i(
        reinterpret_cast<const __m128i*>(text + start[2 * r + 1]),
        reinterpret_cast<const __m128i*>(text + start[2 * r]));
    const __m256i v = _mm256_sub_epi8(token_text, _mm256_set1_epi8('0'));
    const std::uint32_t minus = bytes_equal(token_text, '-');
    const std::uint32_t signs = minus | bytes_equal(token_text, '+');
    const std::uint32_t points = bytes_equal(token_text, '.');
    const std::uint32_t marks =
        bytes_equal(_mm256_or_si256(token_text, _mm256_set1_epi8(0x20)), 'e');
    const std::uint32_t digits = digit_bytes(v);
    const unsigned char* control[2];
    const unsigned char* keep[2];
    for (int k = 0; k < 2; ++k) {
      const int i = 2 * r + k;
      const int shift = 16 * k;
      const int len = length[i];
      const int sign = static_cast<int>(signs >> shift & 1);
      negative |= (minus >> shift & 1) << i;
      int end = len, skip = len, count = len - sign;
      q[i] = 0;
      if (i >= 4) {
        // The mantissa ends at the first exponent mark, or with the token;
        // its point is the first one before that end.  A second point, or
        // one in an integer, is gathered with the digits and refused there.
        const std::uint32_t in_token = (std::uint32_t{1} << len) - 1;
        end = std::countr_zero((marks >> shift & in_token) | std::uint32_t{1} << len);
        const std::uint32_t before_end = (std::uint32_t{1} << end) - 1;
        skip = std::countr_zero((points >> shift & before_end) | std::uint32_t{1} << end);
        const int has_point = skip < end;
        count = end - sign - has_point;
        int exponent = 0;
        if (end < len)
          ok &= token_scan_detail::read_exponent(text + start[i], end, len,
                                                 digits >> shift & 0xFFFF, exponent);
        q[i] = exponent - (has_point ? end - skip - 1 : 0);
      }
      ok &= count != 0;
      control[k] = kGather.control[end][skip];
      keep[k] = kKeep.mask[count];
    }
    const __m256i gathered = _mm256_and_si256(
        _mm256_shuffle_epi8(v, lanes(control[0], control[1])), lanes(keep[0], keep[1]));
    // Every byte must be 0 to 9: the gathered digits, and zeros in front.
    ok &= digit_bytes(gathered) == 0xFFFFFFFF;
    const __m256i pairs = _mm256_maddubs_epi16(gathered, _mm256_set1_epi16(0x010A));
    const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
    const __m256i eights =
        _mm256_madd_epi16(_mm256_packs_epi32(fours, fours), _mm256_set1_epi32(0x00012710));
    w[2 * r] = sixteen_digits(static_cast<std::uint64_t>(_mm256_extract_epi64(eights, 0)));
    w[2 * r + 1] = sixteen_digits(static_cast<std::uint64_t>(_mm256_extract_epi64(eights, 2)));
  }
  if (!ok) return false;

  for (int i = 0; i < 4; ++i) {
    const auto magnitude = static_cast<std::uint32_t>(w[i]);
    values[i] = negative >> i & 1 ? 0u - magnitude : magnitude;
  }
  // The reals, tokens 4 to 15 in three groups of four; token 15 is not kept.
  alignas(16) std::uint32_t converted[kTokens];
  int open = 0;  // bit i: token i left open by the fast check
  for (int g = 4; g < kTokens; g += 4) {
    int settled;
    const __m128 magnitudes = convert_four(
        _mm256_load_si256(reinterpret_cast<const __m256i*>(w + g)),
        _mm_load_si128(reinterpret_cast<const __m128i*>(q + g)), settled);
    _mm_store_si128(reinterpret_cast<__m128i*>(converted + g), _mm_castps_si128(magnitudes));
    open |= (~settled & 0xF) << g;
  }
  for (int i = 4; i < kRecordTokens; ++i)
    values[i] = converted[i] | (negative >> i & 1) << 31;
  // The rare values the fast check leaves open, one at a time.
  for (int left = open & 0x7FF0; left != 0; left &= left - 1) {
    const int i = std::countr_zero(static_cast<unsigned>(left));
    values[i] = short_decimal_to_binary32(negative >> i & 1, w[i], q[i]);
  }
  return true;
}

#endif

}  // namespace morvalde
