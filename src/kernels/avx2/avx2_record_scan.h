// Reading of whole records with AVX2 (and FMA, BMI1's tzcnt, POPCNT),
// where the processor has it: the run-time check is kAvx2Kernel.runs_here()
// (kernel.h), and the functions here may be called only when it is true.
// They find the tokens of a stretch of text (avx2_index_tokens) and read
// records of them (avx2_read_records).  For every token of at most 16
// characters the result is what scan_integer, or scan_real and
// short_decimal_to_binary32, give; a token those refuse, or a longer one,
// makes its record refuse.  BMI2's pdep and pext are not used: AMD's Zen 1
// and 2 run them in microcode, at 18 to 289 cycles.
//
// The idea, that of the AVX-512 reader (avx512_record_scan.h) in 16-byte
// lanes: the record's tokens go two to a 32-byte register, token r in lane 0
// and token r + 8 in lane 1 of register r (token 15 a copy of token 7, so
// that register 7 holds one token twice, read by one load).
// Compares give the places of signs, points and exponent marks of both
// tokens as bit masks; gathered into two registers of eight 32-bit elements
// (tokens 0 to 7, and 8 to 15), they give for all sixteen tokens at once
// where each mantissa ends, where its point stands and how many digits
// each part has.  Those places pick, from a table, the controls of byte
// shuffles that gather each token's mantissa digits, right-aligned in its
// lane; its last four bytes, where its exponent's digits stand, are
// gathered by the lengths alone.  Multiply-adds turn
// the digits into values; the reals are then converted to binary32 four
// at a time in double precision, with the fast path's check of
// binary32_fast.h in each lane.  A value it leaves open is settled one
// token at a time.  Every loop over the registers is unrolled (#pragma GCC
// unroll), so that the registers' places and the permutes' indexes are
// constants.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "number/binary32_fast.h"
#include "number/decimal_to_binary32.h"
#include "streams/input_stream.h"
#include "tokens/token_index.h"
#include "tokens/token_scan.h"

#if defined(MORVALDE_KERNEL_AVX2)
#define MORVALDE_AVX2_RECORD_SCAN 1
#include "kernels/splat_constants.h"
#include "kernels/x86_intrinsics.h"
#define MORVALDE_AVX2_TARGET __attribute__((target("avx2,fma,bmi,popcnt,sse4.2")))
#else
#define MORVALDE_AVX2_TARGET
#endif

namespace morvalde {

#if defined(MORVALDE_AVX2_RECORD_SCAN)

namespace avx2_record_scan_detail {

inline constexpr int kRecordTokens = 15;
// The readers store a record's values with whole 16-byte stores, the last
// four values at once: sixteen values, the last of them unspecified.  So
// they may store straight into the output's entries, each 60 bytes, the
// next entry (or room past the last) taking the sixteenth.
inline constexpr int kValuesStored = kRecordTokens + 1;
// The longest token taken: one 16-byte lane.
inline constexpr int kMaxLength = 16;
// The most exponent digits: those scan_real takes.
inline constexpr int kMaxExponentDigits = token_scan_detail::kMaxExponentDigits;
// The readers take the exponent's digits from a token's last four bytes.
static_assert(kMaxExponentDigits <= 4);

// Vector constants of one repeated value (splat_constants.h).
template <std::uint64_t kPattern>
MORVALDE_AVX2_TARGET inline __m256i splat() {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(kSplat<kPattern>.lanes));
}

// Bit i set where byte i of v equals c.
template <char c>
MORVALDE_AVX2_TARGET inline std::uint32_t bytes_equal(__m256i v) {
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, splat<kEveryByte<c>>())));
}

// The lowest set bit of each element, alone.
MORVALDE_AVX2_TARGET inline __m256i lowest_bit(__m256i v) {
  return _mm256_and_si256(v, _mm256_sub_epi32(_mm256_setzero_si256(), v));
}

// The place of each element's highest set bit (the element below 2^24,
// so that it converts to float exactly): the exponent of its float.
MORVALDE_AVX2_TARGET inline __m256i highest_place(__m256i v) {
  const __m256i exponent = _mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(v)), 23);
  return _mm256_sub_epi32(exponent, splat<kEveryDoubleword<127>>());
}

// The elements of a and b interleaved, for spread(): element r of a next to
// element r of b, r = 0 to 3 in the first, 4 to 7 in the second.
struct Interleaved {
  __m256i low, high;  // a0 b0 a1 b1 | a4 b4 a5 b5,  a2 b2 a3 b3 | a6 b6 a7 b7
};
MORVALDE_AVX2_TARGET inline Interleaved interleave(__m256i a, __m256i b) {
  return {_mm256_unpacklo_epi32(a, b), _mm256_unpackhi_epi32(a, b)};
}

// For register r: element r of a in every doubleword of lane 0, element r
// of b in every doubleword of lane 1.
MORVALDE_AVX2_TARGET inline __m256i spread(const Interleaved& v, int r) {
  // a_r stands at doubleword 2 (r % 2) + 4 (r / 4) of low (r % 4 < 2) or of
  // high, b_r one after it; each is taken in its own lane.
  const int at = 2 * (r % 2) + (r >= 4 ? 4 : 0);
  const __m256i index = _mm256_setr_epi32(at, at, at, at, at + 1, at + 1, at + 1, at + 1);
  return _mm256_permutevar8x32_epi32(r % 4 < 2 ? v.low : v.high, index);
}

// The low bytes of the elements of a and b (each 0 to 255), for
// spread_byte(): in both lanes, a0 to a3, b0 to b3, a4 to a7, b4 to b7.
MORVALDE_AVX2_TARGET inline __m256i element_bytes(__m256i a, __m256i b) {
  // Lane 0: a0 to a3, b0 to b3; lane 1: a4 to a7, b4 to b7 (words, then
  // bytes, twice); then the first eight bytes of each lane in both.
  const __m256i words = _mm256_packus_epi32(a, b);
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x88);
}

// For register r: byte r of a (as element_bytes gives them) in every byte
// of lane 0, byte r of b in every byte of lane 1; one shuffle, as spread()
// and byte_of() take two.  Its controls are read from a table: built in the
// reader, the compiler makes each from a general register.
struct SpreadByteControls {
  alignas(32) std::uint8_t of[8][32] = {};
  constexpr SpreadByteControls() {
    for (int r = 0; r < 8; ++r)
      for (int k = 0; k < 16; ++k) {
        of[r][k] = static_cast<std::uint8_t>(r < 4 ? r : r + 4);
        of[r][16 + k] = static_cast<std::uint8_t>(of[r][k] + 4);
      }
  }
};
inline constexpr SpreadByteControls kSpreadByte;
MORVALDE_AVX2_TARGET inline __m256i spread_byte(__m256i bytes, int r) {
  return _mm256_shuffle_epi8(
      bytes, _mm256_load_si256(reinterpret_cast<const __m256i*>(kSpreadByte.of[r])));
}

// In both lanes, byte i holds 15 - i: how far the byte stands from the
// lane's end.
MORVALDE_AVX2_TARGET inline __m256i from_lane_end() {
  return _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12,
                          11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
}

// Byte b of each lane's first doubleword in every byte of the lane.
template <std::uint8_t b>
MORVALDE_AVX2_TARGET inline __m256i byte_of(__m256i v) {
  return _mm256_shuffle_epi8(v, splat<kEveryByte<b>>());
}

// For each element's count of exponent digits (0 to 4, or any other
// count, refused): all ones in the bytes where those digits stand when the
// element holds a token's last four bytes, the first in its lowest byte,
// that is in its top `count` bytes.  A shift by 32 or more (no digits, or a
// refused count) leaves zero.
MORVALDE_AVX2_TARGET inline __m256i exponent_digit_bytes(__m256i count) {
  return _mm256_sllv_epi32(
      _mm256_set1_epi32(-1),
      _mm256_slli_epi32(_mm256_sub_epi32(_mm256_set1_epi32(4), count), 3));
}

// Digits (bytes 0 to 9, the more significant first) to one doubleword of
// four digits for every four bytes.
MORVALDE_AVX2_TARGET inline __m256i four_digit_groups(__m256i digits) {
  const __m256i pairs = _mm256_maddubs_epi16(digits, splat<kEveryWord<0x010A>>());
  return _mm256_madd_epi16(pairs, splat<kEveryDoubleword<0x00010064>>());
}

// Sixteen right-aligned digits in each lane of two registers to their
// values in two halves of eight digits: a lane's first 64-bit element
// holds the halves of that lane of `first`, its second those of `second`,
// each with the more significant eight digits in its low doubleword.
// Packing the two registers' pairs of digits into one halves the steps
// after it.  The halves are joined by the conversion to double
// (to_double), and for the integers by join_halves, which takes fewer
// instructions than joining them here.
MORVALDE_AVX2_TARGET inline __m256i lane_halves(__m256i first, __m256i second) {
  // Pairs of digits (0 to 99) fit a byte: packed to bytes, both registers'
  // pairs become fours by one multiply-add, not one each.
  const __m256i ten_and_one = splat<kEveryWord<0x010A>>();
  const __m256i pairs = _mm256_packus_epi16(_mm256_maddubs_epi16(first, ten_and_one),
                                            _mm256_maddubs_epi16(second, ten_and_one));
  const __m256i fours = _mm256_maddubs_epi16(pairs, splat<kEveryWord<0x0164>>());
  return _mm256_madd_epi16(fours, splat<kEveryDoubleword<0x00012710>>());
}

// The 64-bit values of four tokens from their halves (lane_halves).
MORVALDE_AVX2_TARGET inline __m256i join_halves(__m256i halves) {
  return _mm256_add_epi64(_mm256_mul_epu32(halves, splat<100000000>()),
                          _mm256_srli_epi64(halves, 32));
}

// Of eight registers, doublewords 2 and 3 of each lane: element r of
// third[0] and fourth[0] from lane 0 of register r, of third[1] and
// fourth[1] from lane 1.  (A result left unused costs nothing inlined.)
MORVALDE_AVX2_TARGET inline void upper_doublewords(const __m256i (&v)[8], __m256i (&third)[2],
                                                   __m256i (&fourth)[2]) {
  __m256i twos[2], threes[2];  // registers 4h to 4h + 3: lane 0 | lane 1
  #pragma GCC unroll 8
  for (int h = 0; h < 2; ++h) {
    const __m256i p = _mm256_unpackhi_epi32(v[4 * h], v[4 * h + 1]);
    const __m256i q = _mm256_unpackhi_epi32(v[4 * h + 2], v[4 * h + 3]);
    twos[h] = _mm256_unpacklo_epi64(p, q);
    threes[h] = _mm256_unpackhi_epi64(p, q);
  }
  third[0] = _mm256_permute2x128_si256(twos[0], twos[1], 0x20);
  third[1] = _mm256_permute2x128_si256(twos[0], twos[1], 0x31);
  fourth[0] = _mm256_permute2x128_si256(threes[0], threes[1], 0x20);
  fourth[1] = _mm256_permute2x128_si256(threes[0], threes[1], 0x31);
}

// Sixteen tokens' last four bytes, one token to an element (tokens 0 to 7,
// then 8 to 15), from eight registers whose lanes end with them (token r in
// lane 0 of register r, token r + 8 in lane 1).
MORVALDE_AVX2_TARGET inline void last_four_bytes(const __m256i (&token_ends)[8],
                                                 __m256i (&ends)[2]) {
  __m256i unused[2];
  upper_doublewords(token_ends, unused, ends);
}

// The exponents' magnitudes of sixteen tokens, one to an element, from
// their last four bytes less '0' (as last_four_bytes gives them) and from
// where each token's exponent digits stand among those bytes
// (exponent_digit_bytes).  `largest` takes the bytewise largest of itself
// and the digits (see no_digit_above_nine).  Bit h of kHalves set: tokens
// 8h to 8h + 7 may have exponents; those of a half without are zero, and
// its ends are not read.
template <unsigned kHalves = 3>
MORVALDE_AVX2_TARGET inline void exponents_from_ends(const __m256i (&ends)[2],
                                                     const __m256i (&digit_bytes)[2],
                                                     __m256i& largest,
                                                     __m256i (&exponents)[2]) {
  #pragma GCC unroll 8
  for (int h = 0; h < 2; ++h) {
    if ((kHalves >> h & 1) == 0) {  // known once unrolled
      exponents[h] = _mm256_setzero_si256();
      continue;
    }
    const __m256i digits = _mm256_and_si256(ends[h], digit_bytes[h]);
    largest = _mm256_max_epu8(largest, digits);
    exponents[h] = four_digit_groups(digits);
  }
}

// The readers check their digits (each byte less '0') by keeping the
// bytewise largest of them as unsigned bytes, one instruction a register,
// and testing it once: true when no byte of `largest` is above 9, so that
// every byte kept was a digit.
MORVALDE_AVX2_TARGET inline bool no_digit_above_nine(__m256i largest) {
  const __m256i above = _mm256_subs_epu8(largest, splat<kEveryByte<9>>());
  return _mm256_testz_si256(above, above);
}

// The values w = high * 10^8 + low < 10^16 of four tokens, from their
// halves (lane_halves), to double, rounded once, by four instructions and
// a fused multiply-subtract: AVX2 has no conversion of 64-bit integers.
// Each half, below 2^27, becomes the double 2^52 + half exactly, as the
// fraction of 2^52.  Then high * 10^8 - 2^52 is exact, so the fused
// multiply-subtract gives it unrounded: below 2^52 in magnitude it is an
// integer, and above it a multiple of 2^8 (10^8 = 2^8 * 390625) below
// 2^54.  Adding 2^52 + low rounds w once.  (The constant 2^52 * (10^8 +
// 1) is exact: 10^8 + 1 has 27 bits.)
MORVALDE_AVX2_TARGET inline __m256d to_double(__m256i halves) {
  const __m256i fraction_of_2_52 = splat<0x4330000000000000>();
  const __m256d high = _mm256_castsi256_pd(_mm256_blend_epi32(halves, fraction_of_2_52, 0xAA));
  const __m256d low = _mm256_castsi256_pd(
      _mm256_or_si256(_mm256_srli_epi64(halves, 32), fraction_of_2_52));
  const __m256d high_less =
      _mm256_fmsub_pd(high, _mm256_set1_pd(1e8), _mm256_set1_pd(0x1p52 * 100000001.0));
  return _mm256_add_pd(high_less, low);
}

// The powers of ten of kPowersOfTen, and after them a quiet NaN, which
// four_powers gives for an exponent outside the table's range: its
// product with any w is a NaN, which settled_lanes' normal check never
// settles, nor finish_values' own check of a results file's last real, so
// that no lane needs a range check of its own.
struct PowersOrNaN {
  static constexpr int kPowers = kMaxFastExponent - kMinFastExponent + 1;
  double power[kPowers + 1] = {};
  constexpr PowersOrNaN() {
    for (int i = 0; i < kPowers; ++i) power[i] = kPowersOfTen[i];
    power[kPowers] = std::numeric_limits<double>::quiet_NaN();
  }
};
inline constexpr PowersOrNaN kPowersOrNaN;

// Where 10^q stands in kPowersOrNaN for the q of eight tokens, one to an
// element: the NaN's place for a q outside [kMinFastExponent,
// kMaxFastExponent].
MORVALDE_AVX2_TARGET inline __m256i power_places(__m256i q) {
  constexpr auto kLeast = static_cast<std::uint32_t>(kMinFastExponent);
  const __m256i index = _mm256_sub_epi32(q, splat<kEveryDoubleword<kLeast>>());
  // As unsigned, below 0 wraps above the NaN's place.
  return _mm256_min_epu32(index, splat<kEveryDoubleword<PowersOrNaN::kPowers>>());
}

// The places of four tokens' powers (four elements of power_places), two
// to a general register: pair[0] holds elements 0 (its low half) and 1,
// pair[1] elements 2 and 3.  Moved so, by one vmovq and one vpextrq (three
// micro-operations), and split by shifts in the general registers, they
// spare the vector units the vmovd and three vpextrd (seven) by which the
// compiler would move them one at a time through an array.
struct PlacePairs {
  std::uint64_t pair[2];
};
MORVALDE_AVX2_TARGET inline PlacePairs place_pairs(__m128i places) {
  return {{static_cast<std::uint64_t>(_mm_cvtsi128_si64(places)),
           static_cast<std::uint64_t>(_mm_extract_epi64(places, 1))}};
}

// Element `lane` (0 to 3) of the places that `p` holds.
inline std::uint32_t place_of(const PlacePairs& p, int lane) {
  return static_cast<std::uint32_t>(p.pair[lane / 2] >> (32 * (lane % 2)));
}

// 10^q in four lanes, for the products that settled_lanes checks, from the
// places of four tokens' powers (place_pairs): a NaN in the lanes whose q
// is outside [kMinFastExponent, kMaxFastExponent].
MORVALDE_AVX2_TARGET inline __m256d four_powers(const PlacePairs& at) {
  // The four powers by four loads, not a gather, which is slower, and more
  // so on Intel processors whose microcode guards gathers (against gather
  // data sampling).
  const double* const power = kPowersOrNaN.power;
  const __m128d low =
      _mm_loadh_pd(_mm_load_sd(&power[place_of(at, 0)]), &power[place_of(at, 1)]);
  const __m128d high =
      _mm_loadh_pd(_mm_load_sd(&power[place_of(at, 2)]), &power[place_of(at, 3)]);
  return _mm256_set_m128d(high, low);
}

// The product of each of four w (below 10^16, in halves as lane_halves
// gives them) and its power of ten (four_powers), in double: the scalar
// fast conversion's product to the bit (binary32_fast.h).
MORVALDE_AVX2_TARGET inline __m256d four_products(__m256i halves, __m256d power) {
  return _mm256_mul_pd(to_double(halves), power);
}

// The fast conversion's check of binary32_fast.h for the products of two
// registers a and b (four_products) at once, on their 32-bit halves: bit i
// of the result set where the product of lane i of a, b, a, b, ... taken
// as a0 a1 b0 b1 a2 a3 b2 b3 converts to its correctly rounded binary32
// value (_mm256_cvtpd_ps), the one the scalar conversion gives.
//  - The 29 fraction bits that the conversion drops are in the low half,
//    and must not lie within kFastMargin of one half.
//  - With kNormalCheck, the high half, which holds the exponent's field,
//    must show a binary32 normal value, or zero: a zero w gives a zero
//    product, the scalar conversion's zero, so that columns of zeros
//    ("0.000000") need no scalar conversion.  A NaN (an exponent outside
//    the table) is neither.  Without it the caller knows that every
//    product is zero or normal, as 10^-f with f from 0 to 15 (a
//    fraction's digits in a token of at most 16 characters) makes it for
//    w < 10^16: zero or at least 10^-15 and below 10^16; or it checks
//    itself the lanes that may not be (finish_values).
template <bool kNormalCheck>
MORVALDE_AVX2_TARGET inline unsigned settled_lanes(__m256d a, __m256d b) {
  using namespace binary32_fast_detail;
  // binary64's exponent field begins at bit 20 of the high half.
  constexpr int kFieldInHigh = kBinary64FractionBits - 32;
  const __m256i low = _mm256_castps_si256(
      _mm256_shuffle_ps(_mm256_castpd_ps(a), _mm256_castpd_ps(b), 0x88));
  // The dropped bits less (kHalf - kFastMargin), modulo 2^29, are at most
  // 2 kFastMargin exactly within the margin: as the scalar check, with one
  // instruction fewer than an absolute difference from the half.
  const __m256i from_margin =
      _mm256_and_si256(_mm256_sub_epi32(low, splat<kEveryDoubleword<kHalf - kFastMargin>>()),
                       splat<kEveryDoubleword<kDroppedMask>>());
  __m256i settled = _mm256_cmpgt_epi32(from_margin, splat<kEveryDoubleword<2 * kFastMargin>>());
  if constexpr (kNormalCheck) {
    const __m256i high = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castpd_ps(a), _mm256_castpd_ps(b), 0xDD));
    // The exponent field within the normal binades, high - first below the
    // binades' span as unsigned, by a signed compare once 2^31 is added to
    // both sides: the subtraction and the addition are one.  (A NaN's sign
    // bit may be set: it is out of range either way.)
    constexpr std::uint32_t kFirst = kMinNormalField << kFieldInHigh;
    constexpr std::uint32_t kSpan = kNormalBinades << kFieldInHigh;
    constexpr std::uint32_t kSignBit = std::uint32_t{1} << 31;
    const __m256i normal = _mm256_cmpgt_epi32(
        splat<kEveryDoubleword<kSpan + kSignBit>>(),
        _mm256_add_epi32(high, splat<kEveryDoubleword<kSignBit - kFirst>>()));
    const __m256i zero = _mm256_cmpeq_epi32(high, _mm256_setzero_si256());
    settled = _mm256_and_si256(settled, _mm256_or_si256(normal, zero));
  }
  return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(settled)));
}

}  // namespace avx2_record_scan_detail

// places[m]: the places of the lowest eight set bits of the 16-bit mask m,
// lowest first, the rest of the eight bytes zero (512 KiB).  Records of
// numbers have two to four token edges in 16 bytes: four lookups for 64
// bytes, where a table for each byte would take eight.  The lookups touch
// only the entries of the masks that the text has, a few hundred.
struct BitPlaceTable {
  alignas(64) std::uint8_t places[1 << 16][8];
};
// Computed at compile time in avx2_kernel.cpp, once for the program.
extern const BitPlaceTable kBitPlaces;

// As index_tokens (token_index.h), with the same contract, and
// `end_of_text` set when the text holds a 0x1A byte (left alone when not):
// the white-space mask of 64 bytes comes from a shuffle and a compare of
// each half, and the places of its edges from a table, sixteen bits at a
// time: each 16 bits of the mask give eight places, of which the count of
// its bits are kept.  64 bytes in which a group has more than eight edges
// (a run of one-character tokens) take them a byte at a time.  A 0x1A is
// looked for on the same loads, as the AVX-512 index does
// (avx512_index_tokens).
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline std::size_t avx2_index_tokens(
    const char* p, std::size_t size, std::uint32_t* edges, bool& end_of_text) {
  // Space, or 9 to 13 (tab, LF, VT, FF, CR), by one shuffle and one
  // compare: a table indexed by a byte's low four bits holds the one white
  // space character with those bits (space for 0; 9 to 13 for themselves)
  // and zero for the others, which no byte indexing it equals.  A byte with
  // its top bit set shuffles to zero and equals nothing either.
  __m256i least = _mm256_set1_epi8(-1);
  const auto white_space = [&least](const char* q) MORVALDE_AVX2_TARGET {
    const auto half = [&least](const char* h) MORVALDE_AVX2_TARGET {
      const __m256i white_space_of =
          _mm256_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 11, 12, 13, 0, 0, ' ', 0, 0, 0, 0,
                           0, 0, 0, 0, 9, 10, 11, 12, 13, 0, 0);
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h));
      least = _mm256_min_epu8(least,
                              _mm256_xor_si256(v, _mm256_set1_epi8(InputStream::kEndOfText)));
      const __m256i space = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(white_space_of, v), v);
      return static_cast<std::uint32_t>(_mm256_movemask_epi8(space));
    };
    return std::uint64_t{half(q)} | std::uint64_t{half(q + 32)} << 32;
  };
  const auto append = [](std::uint64_t bits, std::uint32_t base, std::uint32_t* out,
                         std::size_t& n) MORVALDE_AVX2_TARGET {
    // The mask's groups of 16 bits are read back from memory, one load
    // each, where shifting them out of the register takes more
    // instructions in the rest of the reader; the empty asm keeps GCC from
    // turning the loads back into shifts.
    std::uint64_t mask = bits;
    asm("" : "+m"(mask));
    const auto* mask_bytes = reinterpret_cast<const unsigned char*>(&mask);
    const __m256i chunk = _mm256_set1_epi32(static_cast<int>(base));
    // Stores at out[at...] base + offset + the places of the set bits of
    // `group` (below 2^16), eight entries whatever their count.
    const auto store_places = [&](unsigned group, int offset, std::size_t at) MORVALDE_AVX2_TARGET {
      const __m256i places = _mm256_cvtepu8_epi32(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kBitPlaces.places[group])));
      _mm256_storeu_si256(
          reinterpret_cast<__m256i*>(out + at),
          _mm256_add_epi32(places, _mm256_add_epi32(chunk, _mm256_set1_epi32(offset))));
    };
    std::size_t end = n;
    std::uint64_t any_count = 0;  // the or of the groups' counts
    #pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      std::uint16_t group;  // bits 16i to 16i + 15 (x86 is little-endian)
      std::memcpy(&group, mask_bytes + 2 * i, sizeof group);
      store_places(group, 16 * i, end);
      // The count made in the register that holds the group: GCC (12)
      // counts a 16-bit value by a 16-bit popcnt and widens the count
      // after it, and for a wider one it clears the destination first
      // (popcnt waits for its destination on some Intel processors).  Here
      // the destination is the source, so neither is needed: 7
      // instructions a group in place of 9.
      std::uint64_t count = group;
      asm("popcnt %0, %0" : "+r"(count));
      end += count;
      any_count |= count;
    }
    // A group's entry holds eight places, so a count above 8 lost some.
    // The or of the counts exceeds 8 whenever one of them does (and
    // sometimes when one is 8, which is then redone needlessly): those 64
    // bytes are done again a byte at a time (the entries of masks below
    // 256 are the places of a byte), as runs of one-character tokens
    // ("0 0 0 0 0 ") have them.
    if (any_count > 8) [[unlikely]] {
      #pragma GCC unroll 8
      for (int i = 0; i < 8; ++i) {
        // Byte i's places go after the mask's bits below it.
        const int before = i == 0 ? 0 : std::popcount(bits & ((std::uint64_t{1} << 8 * i) - 1));
        store_places(mask_bytes[i], 8 * i, n + static_cast<std::size_t>(before));
      }
      end = n + static_cast<std::size_t>(std::popcount(bits));
    }
    n = end;
  };
  const std::size_t count = index_token_edges(p, size, edges, white_space, append);
  const __m256i zeros = _mm256_cmpeq_epi8(least, _mm256_setzero_si256());
  if (!_mm256_testz_si256(zeros, zeros)) end_of_text = true;
  return count;
}

namespace avx2_record_scan_detail {

// What the first two stages of reading a record find for the third,
// beside the text they leave in Places: the tokens' lengths and last
// places (the first stage), and the masks of the bytes of each kind in
// each register, bit k of the low half for byte k of lane 0, of the high
// half for lane 1 (the second): signs, minus signs or points, and exponent
// marks.  A minus sign is a byte in the first two masks, a point one in
// the second alone: three masks make the four kinds, one movemask and one
// store fewer a register than a mask of each.
struct TokenMasks {
  __m256i length[2];  // as token_lengths gives them
  __m256i last_byte;  // each token's last place in its lane, as element_bytes gives them
  int of[3][8];       // signs, minus signs or points, marks of register r
  // Read with the last mask's lane 1 (see find_places), never used.
  std::uint16_t after = 0;
};

// What the second and third stages of reading a record find, for the
// fourth: the tokens' bytes less '0', one token to each lane of eight
// registers, and the places of each token's parts, one token to an element
// (tokens 0 to 7, then 8 to 15).
struct Places {
  __m256i raw[8];
  __m256i minus[2], fraction[2], negative_exponent[2];
  // Where the exponent's digits stand among the token's last four bytes
  // (exponent_digit_bytes).
  __m256i exponent_digits[2];
  // Of each token, tokens 0 to 15, where in kMantissaControls the shuffle
  // control that gathers its mantissa's digits stands, in bytes (valid
  // when the record is accepted).
  alignas(32) std::uint32_t control_at[16];
  // Each token's last four bytes less '0' (last_four_bytes), where its
  // exponent's digits stand.
  __m256i ends[2];
};

// The shuffle controls that gather a mantissa's digits right-aligned in a
// lane (see read_values), of[s][sign][e] for its last byte e (0 to 15),
// the place s counted from the lane's end (0 to 15, 16: none) from which
// the point before it is skipped, and sign 1 after a leading sign: byte
// 15 - k takes byte e - k, or e - k - 1 from k = s on, but never byte 0
// after a sign.  A control byte below zero has its top bit set, and the
// shuffle writes a zero there.  17 * 2 * 16 entries of 16 bytes (8704),
// at byte 256 (2 s + sign) + 16 e.
struct MantissaControls {
  alignas(16) std::int8_t of[17][2][16][16] = {};
  constexpr MantissaControls() {
    for (int s = 0; s <= 16; ++s)
      for (int sign = 0; sign < 2; ++sign)
        for (int e = 0; e < 16; ++e)
          for (int k = 0; k < 16; ++k) {
            const int source = e - k - (k >= s);
            of[s][sign][e][15 - k] = static_cast<std::int8_t>(source < sign ? -1 : source);
          }
  }
};
inline constexpr MantissaControls kMantissaControls;

// The lengths of a record's tokens from their edges (as avx2_read_records
// takes them), one to an element: tokens 0 to 7 in length[0], 8 to 15 in
// length[1], token 15 a copy of token 7.  False when one is longer than
// kMaxLength.
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline bool token_lengths(const std::uint32_t* edges,
                                                                    __m256i (&length)[2]) {
  const __m256i one = splat<kEveryDoubleword<1>>();
  const __m256i evens = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  const __m256i odds = _mm256_add_epi32(evens, one);
  #pragma GCC unroll 8
  for (int h = 0; h < 2; ++h) {
    const std::uint32_t* e = edges + 16 * h;
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e));
    // The edges past token 14 are not read: token 15 is token 7 again.
    const __m256i second =
        h == 0 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e + 8))
               : _mm256_maskload_epi32(reinterpret_cast<const int*>(e + 8),
                                       _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0));
    const __m256i starts = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(first, evens),
                                              _mm256_permutevar8x32_epi32(second, evens), 0xF0);
    const __m256i ends = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(first, odds),
                                            _mm256_permutevar8x32_epi32(second, odds), 0xF0);
    length[h] = _mm256_sub_epi32(ends, starts);
  }
  // Token 15: a copy of token 7.  It has the form of a real, and has an
  // exponent only when token 7 has one, so that a file written without
  // exponents keeps the form reader's kind without them
  // (avx2_record_form.h).
  length[1] = _mm256_blend_epi32(length[1], length[0], 0x80);
  __m256i refused =
      _mm256_or_si256(_mm256_cmpgt_epi32(length[0], splat<kEveryDoubleword<kMaxLength>>()),
                      _mm256_cmpgt_epi32(length[1], splat<kEveryDoubleword<kMaxLength>>()));
  return _mm256_testz_si256(refused, refused);
}

// The first stage: the lengths of the record's tokens, and each one's last
// place in its lane, in `masks`.  False when a token is refused for its
// length.
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline bool find_lengths(const std::uint32_t* edges,
                                                                   TokenMasks& masks) {
  const bool fit = token_lengths(edges, masks.length);
  const __m256i one = splat<kEveryDoubleword<1>>();
  masks.last_byte = element_bytes(_mm256_sub_epi32(masks.length[0], one),
                                  _mm256_sub_epi32(masks.length[1], one));
  return fit;
}

// The second stage: the masks of the record's tokens, in `masks`, and their
// text and last four bytes, in p.raw and p.ends.
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline void find_masks(const char* text,
                                                                 const std::uint32_t* edges,
                                                                 TokenMasks& masks, Places& p) {
  const auto start = [edges](int t) { return edges[2 * (t > 14 ? t - 8 : t)]; };
  // Each token's last four bytes are gathered here, from its end to its
  // lane's last doubleword, and a token to an element after the loop:
  // they need only the lengths, so the processor takes them while the
  // masks below go through the general registers.  Every register's ends are
  // taken, whether or not its tokens have an exponent: which registers
  // hold exponents changes from record to record in many files, and a test
  // for it would be mispredicted.
  const __m256i k = from_lane_end();
  __m256i token_ends[8];

  // The text of the tokens, and where signs, points and marks stand.
  #pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) {
    const __m256i text_r =
        r == 7 ? _mm256_broadcastsi128_si256(
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + start(r))))
               : _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(text + start(r + 8)),
                                     reinterpret_cast<const __m128i*>(text + start(r)));
    const __m256i minus_bytes = _mm256_cmpeq_epi8(text_r, splat<kEveryByte<'-'>>());
    const __m256i sign_bytes =
        _mm256_or_si256(minus_bytes, _mm256_cmpeq_epi8(text_r, splat<kEveryByte<'+'>>()));
    const __m256i minus_or_point =
        _mm256_or_si256(minus_bytes, _mm256_cmpeq_epi8(text_r, splat<kEveryByte<'.'>>()));
    masks.of[0][r] = _mm256_movemask_epi8(sign_bytes);
    masks.of[1][r] = _mm256_movemask_epi8(minus_or_point);
    masks.of[2][r] =
        static_cast<int>(bytes_equal<'e'>(_mm256_or_si256(text_r, splat<kEveryByte<0x20>>())));
    // Digit values (a leading sign is not gathered: see kMantissaControls).
    p.raw[r] = _mm256_sub_epi8(text_r, splat<kEveryByte<'0'>>());
    token_ends[r] =
        _mm256_shuffle_epi8(p.raw[r], _mm256_sub_epi8(spread_byte(masks.last_byte, r), k));
  }
  last_four_bytes(token_ends, p.ends);
}

// The third stage: the places of the record's tokens from their masks
// (find_masks), in p.  False when a token is refused for its form.
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline bool find_places(const TokenMasks& masks,
                                                                  Places& p) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = splat<kEveryDoubleword<1>>();
  const __m256i (&length)[2] = masks.length;
  __m256i refused = zero;
  // Each kind of mask of the eight registers as one register, by one load
  // for each lane: lane 1's from two bytes further on, so that its bits
  // stand lowest (x86 is little-endian), with no shift.  A store cannot
  // forward to a wider load, so the loads wait until the masks' stores are
  // written: the other records' masks are made meanwhile (find_masks runs
  // for every record of a group first).
  __m256i mask_vectors[2][3];
  #pragma GCC unroll 8
  for (int h = 0; h < 2; ++h)
    #pragma GCC unroll 8
    for (int m = 0; m < 3; ++m)
      mask_vectors[h][m] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
          reinterpret_cast<const char*>(masks.of[m]) + 2 * h));
  // The form of each token, one to an element: h = 0 tokens 0 to 7 (lane 0
  // of each register), h = 1 tokens 8 to 15 (lane 1).  Tokens 0 to 3 are
  // integers: their marks and points count for nothing, and one among their
  // digits is refused there.
  #pragma GCC unroll 8
  for (int h = 0; h < 2; ++h) {
    // The masks of lane h.  Above bit 15 they keep other bits (lane 1's,
    // or the next register's lane 0): every use ands them with bits below
    // the token's length (at most 16), or reads a bit below it.
    const __m256i (&lane_masks)[3] = mask_vectors[h];
    // Tokens 0 to 3, the first four elements of h = 0, are integers.
    const auto only_reals = [&](__m256i v) MORVALDE_AVX2_TARGET {
      return h == 0 ? _mm256_and_si256(v, _mm256_setr_epi32(0, 0, 0, 0, -1, -1, -1, -1)) : v;
    };
    const __m256i len = length[h];
    const __m256i length_bit = _mm256_sllv_epi32(one, len);
    const __m256i in_token = _mm256_sub_epi32(length_bit, one);
    p.minus[h] = _mm256_and_si256(lane_masks[0], lane_masks[1]);
    const __m256i signs = _mm256_and_si256(lane_masks[0], in_token);
    const __m256i marks = only_reals(_mm256_and_si256(lane_masks[2], in_token));
    // A real's mantissa ends at its first exponent mark, or with the token;
    // its point is the last one before that end (the place of the points'
    // highest bit, converted to float).  Any other point is gathered with
    // the digits and refused there.  Without a point the place is
    // meaningless, and the fraction below is zero.
    const __m256i end_bit = lowest_bit(_mm256_or_si256(marks, length_bit));
    const __m256i end = highest_place(end_bit);
    const __m256i points = only_reals(_mm256_and_si256(
        _mm256_andnot_si256(lane_masks[0], lane_masks[1]), _mm256_sub_epi32(end_bit, one)));
    const __m256i has_point = _mm256_cmpgt_epi32(points, zero);  // -1 or 0
    const __m256i point_at = highest_place(points);
    const __m256i sign = _mm256_and_si256(signs, one);
    p.fraction[h] =
        _mm256_and_si256(has_point, _mm256_sub_epi32(_mm256_sub_epi32(end, one), point_at));
    const __m256i count = _mm256_add_epi32(_mm256_sub_epi32(end, sign), has_point);
    refused = _mm256_or_si256(refused, _mm256_cmpeq_epi32(count, zero));
    // The exponent: after the mark an optional sign, then 1 to
    // kMaxExponentDigits digits up to the token's end.  A sign past the
    // token's first byte stands right after the mark, or it is gathered
    // with the mantissa's digits or the exponent's and refused there: so
    // any sign past the first byte is taken for the exponent's.
    const __m256i has_exponent = _mm256_cmpgt_epi32(len, end);
    const __m256i exponent_signed =
        _mm256_and_si256(_mm256_cmpgt_epi32(signs, one), has_exponent);  // -1 or 0
    // len - (end + 1) - sign, as ~(end - len - exponent_signed).
    const __m256i exponent_count = _mm256_andnot_si256(
        _mm256_sub_epi32(_mm256_sub_epi32(end, len), exponent_signed), has_exponent);
    refused = _mm256_or_si256(
        refused,
        _mm256_or_si256(
            _mm256_and_si256(has_exponent, _mm256_cmpeq_epi32(exponent_count, zero)),
            _mm256_cmpgt_epi32(exponent_count, splat<kEveryDoubleword<kMaxExponentDigits>>())));
    p.negative_exponent[h] = _mm256_and_si256(
        _mm256_cmpgt_epi32(_mm256_and_si256(p.minus[h], in_token), one), exponent_signed);
    // Where the mantissa's control stands (see Places): that of its last
    // byte, end - 1, of the point's place from the end, and of its sign.
    const __m256i skip_from =
        _mm256_blendv_epi8(splat<kEveryDoubleword<16>>(), p.fraction[h], has_point);
    const __m256i skip_and_sign = _mm256_add_epi32(_mm256_add_epi32(skip_from, skip_from), sign);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p.control_at + 8 * h),
                       _mm256_add_epi32(_mm256_slli_epi32(skip_and_sign, 8),
                                        _mm256_slli_epi32(_mm256_sub_epi32(end, one), 4)));
    p.exponent_digits[h] = exponent_digit_bytes(exponent_count);
  }
  return _mm256_testz_si256(refused, refused);
}

// The powers of ten of group g of four tokens (tokens 4 + 4g to 7 + 4g), for
// four_products: those of the lanes set in kLanes looked up from their
// places, the group's four elements of power_places in `places`, the others
// taken from known[g] (read only when kLanes is not 0xF).  The readers'
// kinds look up no lane, every lane, or one: the last real of a results
// file's form, whose power is loaded alone (four loads and their places
// would take seven instructions more).
template <unsigned kLanes>
MORVALDE_AVX2_TARGET inline __m256d group_powers(const __m256d* known, int g,
                                                 __m128i places) {
  static_assert(kLanes == 0 || kLanes == 0xF || std::has_single_bit(kLanes),
                "a group looks up none, all or one of its lanes");
  if constexpr (kLanes == 0) {
    return known[g];
  } else if constexpr (kLanes == 0xF) {
    return four_powers(place_pairs(places));
  } else {
    const double* const power =
        &kPowersOrNaN.power[place_of(place_pairs(places), std::countr_zero(kLanes))];
    return _mm256_blend_pd(known[g], _mm256_broadcast_sd(power), kLanes);
  }
}

// The last stage of reading a record, shared by the readers: from the
// registers' mantissa values (halves_of[i] those of registers 2i and
// 2i + 1, as lane_halves gives them), and for each token, one to an
// element (tokens 0 to 7, then 8 to 15), its exponent's magnitude in
// `exponents` (null when no token has an exponent), bit 0 of `minus` set
// after a leading minus, `negative_exponent` all ones after an exponent's
// minus, and `fraction` its fraction's digits: the integers and
// the reals' binary32 patterns, stored in values[0...kValuesStored).  Bit
// t of kLookedUp says that token t's power of ten is looked up from its
// exponent; the others' are known, in known_powers, four to a register
// (tokens 4 to 7, 8 to 11, 12 to 15): those of a form's tokens without an
// exponent.
template <unsigned kLookedUp = 0xFFFF>
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline void finish_values(
    const __m256i (&halves_of)[4], const __m256i (*exponents)[2], const __m256i (&minus)[2],
    const __m256i (&negative_exponent)[2], const __m256i (&fraction)[2],
    std::uint32_t* values, const __m256d* known_powers = nullptr) {
  // The values' halves in token order, four to a register: tokens 0 to 3
  // (the integers), 4 to 7, 8 to 11 and 12 to 15.
  __m256i by_four[4];
  #pragma GCC unroll 8
  for (int h = 0; h < 2; ++h) {
    const __m256i p = halves_of[2 * h];      // 4h, 4h+1 | +8
    const __m256i q = halves_of[2 * h + 1];  // 4h+2, 4h+3 | +8
    by_four[h] = _mm256_permute2x128_si256(p, q, 0x20);
    by_four[h + 2] = _mm256_permute2x128_si256(p, q, 0x31);
  }
  // Each token's sign bit: bit 0 of `minus` shifted to bit 31, the others
  // shifted out.
  const __m256i sign_bits[2] = {_mm256_slli_epi32(minus[0], 31),
                                _mm256_slli_epi32(minus[1], 31)};
  // Integers: the low 32 bits of each value, negated after a minus.
  const __m128i integers = _mm256_castsi256_si128(
      _mm256_permutevar8x32_epi32(join_halves(by_four[0]),
                                  _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
  const __m128i integer_minus = _mm256_castsi256_si128(_mm256_srai_epi32(sign_bits[0], 31));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(values),
                   _mm_sub_epi32(_mm_xor_si128(integers, integer_minus), integer_minus));

  // Reals.  The exponent of each token, less its fraction's digits.
  __m256i exponent[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
  if (exponents != nullptr) {
    for (int h = 0; h < 2; ++h)
      exponent[h] = _mm256_sub_epi32(_mm256_xor_si256((*exponents)[h], negative_exponent[h]),
                                     negative_exponent[h]);
  }
  #pragma GCC unroll 8
  for (int h = 0; h < 2; ++h) exponent[h] = _mm256_sub_epi32(exponent[h], fraction[h]);
  // The places of the powers that are looked up, tokens 0 to 7 and 8 to
  // 15, each found once for eight tokens (zero where none is looked up).
  constexpr unsigned kLanes[3] = {kLookedUp >> 4 & 0xF, kLookedUp >> 8 & 0xF,
                                  kLookedUp >> 12 & 0xF};
  __m256i places[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
  if constexpr (kLanes[0] != 0) places[0] = power_places(exponent[0]);
  if constexpr ((kLanes[1] | kLanes[2]) != 0) places[1] = power_places(exponent[1]);
  const __m256d powers[3] = {
      group_powers<kLanes[0]>(known_powers, 0, _mm256_extracti128_si256(places[0], 1)),
      group_powers<kLanes[1]>(known_powers, 1, _mm256_castsi256_si128(places[1])),
      group_powers<kLanes[2]>(known_powers, 2, _mm256_extracti128_si256(places[1], 1))};
  const __m128i signs_of[3] = {_mm256_extracti128_si256(sign_bits[0], 1),
                               _mm256_castsi256_si128(sign_bits[1]),
                               _mm256_extracti128_si256(sign_bits[1], 1)};
  __m256d product[3];
  #pragma GCC unroll 8
  for (int g = 0; g < 3; ++g) {
    product[g] = four_products(by_four[g + 1], powers[g]);
    const __m128i patterns =
        _mm_or_si128(_mm_castps_si128(_mm256_cvtpd_ps(product[g])), signs_of[g]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + 4 + 4 * g), patterns);
  }
  // Tokens 4 to 11 checked at once, as 4, 5, 8, 9, 6, 7, 10, 11 (bits 0 to
  // 7 of `open`); then 12 to 15 twice, as 12, 13, 12, 13, 14, 15, 14, 15
  // (bits 8 to 15), of which bits 8, 9 and 12 are kept (token 15 is not,
  // and the rest are copies).  Bit b of `open` is left in that order, set
  // where the fast check leaves token kCheckedToken[b] open: putting the
  // bits in token order took 15 instructions a record.
  static constexpr std::uint8_t kCheckedToken[16] = {4,  5,  8,  9,  6,  7,  10, 11,
                                                     12, 13, 12, 13, 14, 15, 14, 15};
  constexpr unsigned kKept = 0x13FF;
  // A group whose powers are all known (the form's) needs the dropped
  // bits' check alone.  A results file's form looks up token 14's power
  // alone: the others of its group need that check alone too, and token 14
  // is checked here, zero or in the normal range (a NaN is not).
  constexpr bool kLastRealAlone = kLanes[2] == 0b0100;
  constexpr bool kFirstNormalCheck = (kLanes[0] | kLanes[1]) != 0;
  constexpr bool kLastNormalCheck = kLanes[2] != 0 && !kLastRealAlone;
  const unsigned first = settled_lanes<kFirstNormalCheck>(product[0], product[1]);
  unsigned last = settled_lanes<kLastNormalCheck>(product[2], product[2]);
  if constexpr (kLastRealAlone) {
    const auto bits = static_cast<std::uint64_t>(
        _mm_cvtsi128_si64(_mm_castpd_si128(_mm256_extractf128_pd(product[2], 1))));
    // Token 14 is lane a2 of settled_lanes' order: bit 4, bit 12 of `open`.
    if (!binary32_fast_detail::zero_or_normal(bits)) last &= ~0x10u;
  }
  const unsigned open = ~(first | last << 8) & kKept;
  // The rare values the fast check leaves open, one at a time.
  if (open != 0) [[unlikely]] {
    alignas(32) std::uint64_t open_w[12];  // tokens 4 to 15
    alignas(32) std::int32_t open_q[16];   // tokens 0 to 15
    for (int g = 0; g < 3; ++g)
      _mm256_store_si256(reinterpret_cast<__m256i*>(open_w + 4 * g), join_halves(by_four[g + 1]));
    for (int h = 0; h < 2; ++h)
      _mm256_store_si256(reinterpret_cast<__m256i*>(open_q + 8 * h), exponent[h]);
    for (unsigned left = open; left != 0; left &= left - 1) {
      const int t = kCheckedToken[std::countr_zero(left)];
      values[t] = short_decimal_to_binary32(values[t] >> 31, open_w[t - 4], open_q[t]);
    }
  }
}

// The fourth stage: the digits gathered, their values and the binary32
// conversion, stored in values[0...kValuesStored).  False when a token is
// refused for a character among its digits.
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline bool read_values(
    const Places& p, std::uint32_t* values) {
  // Gather the digits, right-aligned in each lane: byte k from the lane's
  // end takes byte end - 1 - k of the token, one further down once past
  // the fraction's digits.  Past the digits the control falls below the
  // lane's first byte, or below its second after a sign: a control byte
  // below zero has its top bit set, and the shuffle writes a zero.
  // The exponent's digits are kept from the tokens' last four bytes, which
  // the second stage gathered a token to an element: eight tokens to an
  // instruction, rather than picked out in each register with a control
  // of their own.  Each lane's control is read from kMantissaControls, by a
  // load, a load into the high lane, and the general registers' work for
  // their addresses, which spares the busier vector units the shuffles
  // that would make it from the places.  With the sign in the table too,
  // its byte needs no clearing in the second stage.
  __m256i largest = _mm256_setzero_si256();
  __m256i digits_of[8], halves_of[4];
  const char* const controls = reinterpret_cast<const char*>(kMantissaControls.of);
  #pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) {
    const __m256i source =
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(controls + p.control_at[r + 8]),
                            reinterpret_cast<const __m128i*>(controls + p.control_at[r]));
    const __m256i digits = digits_of[r] = _mm256_shuffle_epi8(p.raw[r], source);
    largest = _mm256_max_epu8(largest, digits);
    if (r % 2 == 1) halves_of[r / 2] = lane_halves(digits_of[r - 1], digits);
  }
  __m256i exponents[2];
  exponents_from_ends(p.ends, p.exponent_digits, largest, exponents);
  if (!no_digit_above_nine(largest)) return false;
  finish_values(halves_of, &exponents, p.minus, p.negative_exponent, p.fraction, values);
  return true;
}

}  // namespace avx2_record_scan_detail

// Reads the fifteen tokens of each of N consecutive records, token i of
// record n at text + edges[2(15n + i)] with the white space after it at
// text + edges[2(15n + i) + 1] (the edges as index_tokens stores them; 16
// bytes readable from each token's start), and stores the values of record
// n at values[n] in record order: the integers as scan_integer gives them,
// the reals' binary32 patterns, and one value more, unspecified
// (kValuesStored in all).  Record n + 1's values may begin where record
// n's sixteenth goes: they are stored after it.  Returns a mask with bit n
// set when record n was read; a record is refused when one of its tokens
// is longer than 16 characters or not of the form its reader takes, and
// nothing of it is then stored.  Each of the four stages is done for
// every record before the next stage, so that the processor works on one
// record while another waits for its results: the places wait for the
// masks' trip through the general registers, and the processor makes the
// other records' masks meanwhile.
template <int N>
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline unsigned avx2_read_records(
    const char* text, const std::uint32_t* edges,
    std::uint32_t* const (&values)[N]) {
  using namespace avx2_record_scan_detail;
  TokenMasks masks[N];
  Places places[N];
  bool found[N];
  for (int n = 0; n < N; ++n) found[n] = find_lengths(edges + 2 * kRecordTokens * n, masks[n]);
  for (int n = 0; n < N; ++n)
    if (found[n]) find_masks(text, edges + 2 * kRecordTokens * n, masks[n], places[n]);
  for (int n = 0; n < N; ++n) found[n] = found[n] && find_places(masks[n], places[n]);
  unsigned taken = 0;
  for (int n = 0; n < N; ++n)
    if (found[n] && read_values(places[n], values[n])) taken |= 1u << n;
  return taken;
}

// One record: true when it was read (see avx2_read_records), its fifteen
// values then in `values`.
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline bool avx2_read_record(
    const char* text, const std::uint32_t* edges,
    std::uint32_t (&values)[avx2_record_scan_detail::kRecordTokens]) {
  std::uint32_t stored[avx2_record_scan_detail::kValuesStored];
  std::uint32_t* const out[1] = {stored};
  if (avx2_read_records<1>(text, edges, out) == 0) return false;
  std::copy_n(stored, avx2_record_scan_detail::kRecordTokens, values);
  return true;
}

#endif

}  // namespace morvalde
