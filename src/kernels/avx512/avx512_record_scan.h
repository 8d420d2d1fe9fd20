// Reading of whole records at once with AVX-512 (its byte, doubleword and
// conflict-detection sets and the byte permutes and compression) and GFNI's
// affine transformation of bytes, where the processor has them: the
// run-time check is kAvx512Kernel.runs_here() (kernel.h), and the functions here
// may be called only when it is true.  They find the tokens of a stretch of
// text (avx512_index_tokens) and read records of them (avx512_read_records).
// For every token of at most 16 characters the result is what
// scan_integer, or scan_real and short_decimal_to_binary32, give; a token
// those refuse, or a longer one, makes its record refuse.
//
// The idea: the record's fifteen tokens take the sixteen 16-byte lanes of
// four 64-byte registers, token i in lane i % 4 of register i / 4 (lane 15
// holds a copy of token 14).  The places that decide a token's form (where
// its mantissa ends, where its point stands, how many digits each part
// has) are found for all sixteen tokens at once, one token to each 32-bit
// element of a register.  Spread back over the lanes' bytes, they make the
// controls of byte permutes that gather each token's mantissa digits,
// right-aligned in its lane, and the reals' exponent digits, all in one
// register; multiply-adds then give the values, and the conversion to
// binary32 runs in eight lanes of double precision with the fast path's
// check (binary32_fast.h) per lane.  A value that fails the check is
// settled one token at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "number/decimal_to_binary32.h"
#include "streams/input_stream.h"
#include "tokens/token_index.h"
#include "tokens/token_scan.h"

#if defined(MORVALDE_KERNEL_AVX512)
#define MORVALDE_AVX512_RECORD_SCAN 1
#include "kernels/splat_constants.h"
#include "kernels/x86_intrinsics.h"

#include "number/binary32_fast.h"
#include "number/float_layout.h"
#define MORVALDE_AVX512_TARGET                                                          \
  __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512cd,avx512vbmi," \
                        "avx512vbmi2,gfni,sse4.2,popcnt")))
#else
#define MORVALDE_AVX512_TARGET
#endif

namespace morvalde {

#if defined(MORVALDE_AVX512_RECORD_SCAN)

namespace avx512_record_scan_detail {

// A record's tokens: four integers, then eleven reals.
inline constexpr int kRecordTokens = 15;
// The longest token taken, and the most exponent digits: those scan_real
// takes.
inline constexpr int kMaxLength = 16;
inline constexpr int kMaxExponentDigits = token_scan_detail::kMaxExponentDigits;

// Vector constants of one repeated value (splat_constants.h).
template <std::uint64_t kPattern>
MORVALDE_AVX512_TARGET inline __m512i splat() {
  return _mm512_load_si512(kSplat<kPattern>.lanes);
}

// The permute indexes of token_masks: for classes c = 2p and c + 1, in
// element t of a pair of registers (t = 4 (r % 2) + j, register r's lane
// j), bytes 0 and 1 take the places 0 to 7 and 8 to 15 of class c, bytes 2
// and 3 those of class c + 1.  Elements 8 to 15 take the same bytes of the
// second pair.
struct ClassPairIndexes {
  alignas(64) std::uint8_t index[2][64] = {};
  constexpr ClassPairIndexes() {
    for (int p = 0; p < 2; ++p)
      for (int t = 0; t < 16; ++t) {
        const int lane = 16 * (t % 8);  // 64 (r % 2) + 16 j
        for (int b = 0; b < 4; ++b)
          index[p][4 * t + b] = static_cast<std::uint8_t>(lane + 8 * (b % 2) + 2 * p + b / 2);
      }
  }
};
inline constexpr ClassPairIndexes kClassPairs;

// Which bytes of a token's lane are signs, exponent marks and points: for
// each token, one to an element, a 16-bit mask (bit k for byte k).
struct TokenMasks {
  __m512i minus, plus;
  __m512i marks, points;  // e or E, and "."; zero for tokens 0 to 3, the integers
};

// The masks of the tokens in the lanes of four registers (as load_tokens
// puts them), made without leaving the vector registers (a trip of the
// compares' masks through the general registers costs more).
//  - Each byte is classed by two table lookups, of its low and its high
//    four bits, and-ed: bit 0 "-", bit 1 "+", bit 2 e or E, bit 3 ".".
//  - Eight class bytes make an 8 x 8 matrix of bits, which one affine
//    transformation over GF(2) transposes, every 8 bytes at once: with
//    the class bytes for matrix and the byte 1 << i transformed, result
//    byte i holds bit i of each class byte, the byte at place 7 - m in bit
//    m.  So byte c of each group of 8 is class c's mask of those 8 places,
//    the places reversed.
//  - One byte permute of each pair of registers puts each token's masks
//    of two classes, its lane's two groups of 8, in its element, and a
//    second affine transformation reverses the bits of every byte.
MORVALDE_AVX512_TARGET inline TokenMasks token_masks(const __m512i (&text)[4]) {
  // By low four bits: 5 e or E, 0xB "+", 0xD "-", 0xE "."; by high four: 2
  // the signs and the point, 4 and 6 the marks.  A byte of 0x80 or more
  // has high four bits of 8 or more, whose class is none.
  const __m512i by_low = _mm512_set4_epi32(0x00080100, 0x02000000, 0x00000400, 0x00000000);
  const __m512i by_high = _mm512_set4_epi32(0x00000000, 0x00000000, 0x00040004, 0x000B0000);
  // Byte i of every 64-bit element 1 << i: transformed, it takes bit i of
  // each byte of the matrix; as the matrix, it reverses a byte's bits.
  const __m512i bit_i = _mm512_set1_epi64(0x8040201008040201);
  __m512i columns[4];
  for (int r = 0; r < 4; ++r) {
    const __m512i high_bits = _mm512_and_si512(_mm512_srli_epi16(text[r], 4),
                                               splat<kEveryByte<0x0F>>());
    const __m512i classes = _mm512_and_si512(_mm512_shuffle_epi8(by_low, text[r]),
                                             _mm512_shuffle_epi8(by_high, high_bits));
    columns[r] = _mm512_gf2p8affine_epi64_epi8(bit_i, classes, 0);
  }
  const auto two_classes = [&](int c) MORVALDE_AVX512_TARGET {
    const __m512i index = _mm512_load_si512(kClassPairs.index[c / 2]);
    const __m512i both = _mm512_mask_blend_epi8(
        0xFFFFFFFF00000000, _mm512_permutex2var_epi8(columns[0], index, columns[1]),
        _mm512_permutex2var_epi8(columns[2], index, columns[3]));
    return _mm512_gf2p8affine_epi64_epi8(both, bit_i, 0);
  };
  const __m512i signs = two_classes(0);
  const __m512i marks_and_points = _mm512_maskz_mov_epi32(0xFFF0, two_classes(2));
  const __m512i low = splat<kEveryDoubleword<0xFFFF>>();
  return {_mm512_and_si512(signs, low), _mm512_srli_epi32(signs, 16),
          _mm512_and_si512(marks_and_points, low), _mm512_srli_epi32(marks_and_points, 16)};
}

// The lowest set bit of each element, alone.
MORVALDE_AVX512_TARGET inline __m512i lowest_bit(__m512i v) {
  return _mm512_and_si512(v, _mm512_sub_epi32(_mm512_setzero_si512(), v));
}

// The place of the highest set bit of each element (nonzero).
MORVALDE_AVX512_TARGET inline __m512i highest_place(__m512i v) {
  return _mm512_sub_epi32(splat<kEveryDoubleword<31>>(), _mm512_lzcnt_epi32(v));
}

// For register r: the low byte of element 4r + j (token 4r + j) in every
// byte of lane j.
MORVALDE_AVX512_TARGET inline __m512i spread(__m512i v, int r) {
  // Byte 16j + k takes byte 4 * (4r + j) = 16r + 4j.
  const __m512i per_lane = _mm512_set_epi32(0x0C0C0C0C, 0x0C0C0C0C, 0x0C0C0C0C, 0x0C0C0C0C,
                                            0x08080808, 0x08080808, 0x08080808, 0x08080808,
                                            0x04040404, 0x04040404, 0x04040404, 0x04040404,
                                            0, 0, 0, 0);
  const __m512i index = _mm512_add_epi8(per_lane, _mm512_set1_epi8(static_cast<char>(16 * r)));
  return _mm512_permutexvar_epi8(index, v);
}

// The lengths of a record's sixteen tokens, one to an element, from its
// edges (as avx512_read_records takes them): the starts are the even edges,
// the ends the odd ones, and element 15 copies token 14, so that all
// sixteen are tokens.
MORVALDE_AVX512_TARGET inline __m512i token_lengths(const std::uint32_t* edges) {
  const __m512i even_edges =
      _mm512_set_epi32(28, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
  const __m512i odd_edges = _mm512_add_epi32(even_edges, splat<kEveryDoubleword<1>>());
  const __m512i low = _mm512_loadu_si512(edges);
  const __m512i high = _mm512_maskz_loadu_epi32(0x3FFF, edges + 16);
  return _mm512_sub_epi32(_mm512_permutex2var_epi32(low, odd_edges, high),
                          _mm512_permutex2var_epi32(low, even_edges, high));
}

// A record's tokens in the lanes of four registers, token i in lane i % 4
// of register i / 4 (lane 15 a copy of token 14): the 16 bytes from each
// token's start, or with kEnding those that end where it ends.
template <bool kEnding>
[[gnu::always_inline]] MORVALDE_AVX512_TARGET inline void load_tokens(const char* text,
                                                                   const std::uint32_t* edges,
                                                                   __m512i (&lanes)[4]) {
  const auto lane = [&](int t) {
    const std::uint32_t at = edges[2 * (t > 14 ? 14 : t) + (kEnding ? 1 : 0)];
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at - (kEnding ? 16 : 0)));
  };
  for (int r = 0; r < 4; ++r) {
    const int i = 4 * r;
    lanes[r] = _mm512_inserti32x4(
        _mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(lane(i)), lane(i + 1), 1),
                           lane(i + 2), 2),
        lane(i + 3), 3);
  }
}

// In every lane, byte i holds 15 - i: how far the byte stands from the
// lane's end.
MORVALDE_AVX512_TARGET inline __m512i from_lane_end() {
  return _mm512_set4_epi32(0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F);
}

// The exponents of the reals are gathered into one register: lane j holds
// those of tokens 4 + j, 8 + j and 12 + j (registers 1, 2 and 3), each
// right-aligned in one of the lane's last three doublewords.

// For register r's token in lane j, the low byte of element 4r + j in every
// byte of lane j's doubleword r.
MORVALDE_AVX512_TARGET inline __m512i spread_exponents(__m512i v) {
  // Byte k of lane j takes byte 4 * (4r + j) = 16r + 4j; doubleword 0 is
  // not used, and takes what doubleword 1 takes.
  const __m512i index = _mm512_set_epi32(
      0x3C3C3C3C, 0x2C2C2C2C, 0x1C1C1C1C, 0x1C1C1C1C, 0x38383838, 0x28282828, 0x18181818,
      0x18181818, 0x34343434, 0x24242424, 0x14141414, 0x14141414, 0x30303030, 0x20202020,
      0x10101010, 0x10101010);
  return _mm512_permutexvar_epi8(index, v);
}

// In every lane, the bytes of doublewords 1 to 3 hold 3 to 0 (the places
// of an exponent's digits, right-aligned), those of doubleword 0 0xFF.
MORVALDE_AVX512_TARGET inline __m512i exponent_places() {
  return _mm512_set4_epi32(0x00010203, 0x00010203, 0x00010203, -1);
}

// Pairs and fours of digits: bytes of 0 to 9 (the more significant first)
// to one doubleword of four digits for every four bytes.
MORVALDE_AVX512_TARGET inline __m512i four_digit_groups(__m512i digits) {
  const __m512i pairs = _mm512_maddubs_epi16(digits, splat<kEveryWord<0x010A>>());
  return _mm512_madd_epi16(pairs, splat<kEveryDoubleword<0x00010064>>());
}

// Sixteen right-aligned digits in each lane of two registers to their
// values: lane j's 64-bit element 0 (element 2j) holds the value of lane j
// of `first`, its element 1 (2j + 1) that of lane j of `second`.
MORVALDE_AVX512_TARGET inline __m512i lane_values(__m512i first, __m512i second) {
  // Pairs of digits (0 to 99) fit a byte: packed to bytes, both registers'
  // pairs become fours by one multiply-add, where each took its own.
  const __m512i ten_and_one = splat<kEveryWord<0x010A>>();
  const __m512i pairs = _mm512_packus_epi16(_mm512_maddubs_epi16(first, ten_and_one),
                                            _mm512_maddubs_epi16(second, ten_and_one));
  const __m512i fours = _mm512_maddubs_epi16(pairs, splat<kEveryWord<0x0164>>());
  // Eight digits in each doubleword, the more significant eight first.
  const __m512i halves = _mm512_madd_epi16(fours, splat<kEveryDoubleword<0x00012710>>());
  return _mm512_add_epi64(_mm512_mul_epu32(halves, splat<100000000>()),
                          _mm512_srli_epi64(halves, 32));
}

// Elements I to I + 7 of v (counted modulo 16).
template <int I>
MORVALDE_AVX512_TARGET inline __m256i elements_from(__m512i v) {
  return _mm512_castsi512_si256(_mm512_alignr_epi32(v, v, I));
}

// A permute reads a table of at most sixteen doubles (two registers), so
// kPowersOfTen is split in two factors, each read by one permute: for
// index = q - kMinFastExponent, a fine one, 10^(index mod 16), exact in
// double; and a coarse one, the double nearest 10^(q - index mod 16).
// The coarse factors' last, past the table, is a quiet NaN: an index
// clamped to kNaNIndex gives NaN products, which are neither zero nor
// normal (finish_record).
struct PowerFactorTable {
  alignas(64) double fine[16] = {};
  alignas(64) double coarse[8] = {};
  constexpr PowerFactorTable() {
    for (int i = 0; i < 16; ++i) fine[i] = kPowersOfTen[i - kMinFastExponent];
    for (int b = 0; 16 * b <= kMaxFastExponent - kMinFastExponent; ++b)
      coarse[b] = kPowersOfTen[16 * b];
    coarse[7] = std::numeric_limits<double>::quiet_NaN();
  }
};
inline constexpr PowerFactorTable kPowerFactors;
inline constexpr std::uint32_t kNaNIndex = 16 * 7;
static_assert(kMinFastExponent <= 0 && kMaxFastExponent >= 15);
static_assert(kMaxFastExponent - kMinFastExponent < kNaNIndex);

// 10^(index + kMinFastExponent) within two roundings (the coarse factor's
// and the product's), in each lane whose index is at most
// kMaxFastExponent - kMinFastExponent (any value in the others).  Two
// permutes and a product, rather than a permute of each of the table's
// seven blocks of sixteen.
MORVALDE_AVX512_TARGET inline __m512d powers_of_ten(__m512i index) {
  const __m512d fine = _mm512_permutex2var_pd(_mm512_load_pd(kPowerFactors.fine), index,
                                              _mm512_load_pd(kPowerFactors.fine + 8));
  const __m512d coarse =
      _mm512_permutexvar_pd(_mm512_srli_epi64(index, 4), _mm512_load_pd(kPowerFactors.coarse));
  return _mm512_mul_pd(fine, coarse);
}

// w * 10^q in eight lanes of double, the power within two roundings
// (powers_of_ten), from each lane's power_index = q - kMinFastExponent:
// any value in a lane whose index lies outside the table.
MORVALDE_AVX512_TARGET inline __m512d eight_products(__m512i w, __m512i power_index) {
  return _mm512_mul_pd(_mm512_cvtepu64_pd(w), powers_of_ten(power_index));
}

// The fast conversion's check of binary32_fast.h for the reals' products
// (eight_products: tokens 4 to 11 in `low`, 12 to 15 in the first four
// lanes of `high`), made on their 32-bit halves, sixteen lanes at once: bit
// j set where token 4 + j's product converts to the correctly rounded
// binary32 value (_mm512_cvtpd_ps), the one the scalar conversion gives.
// Its power's index (q - kMinFastExponent, as unsigned), in element 4 + j
// of `power_index`, must lie in the table; the 29 fraction bits that the
// conversion drops, in the low half, not within kFastMargin of one half;
// and the exponent's field, in the high half, must show a binary32 normal
// value, or zero.  The power carries one rounding more than the scalar
// conversion's, four in all with w's and the product's: under 5 units in
// the last place of the product, far inside kFastMargin.  A zero w gives a
// zero product, the scalar conversion's zero, so that columns of zeros
// ("0.000000") need no scalar conversion.  Without kRangeCheck the dropped
// bits alone are checked: the caller knows that every lane's index lies in
// the table and its product is zero or normal, or checks itself the lanes
// that may not (finish_record).  A form's tokens without exponents make
// them so: 10^-f, f from 0 to 15 (a fraction's digits in a token of at
// most 16 characters), times w < 10^16 is zero or at least 10^-15 and
// below 10^16.
template <bool kRangeCheck = true>
MORVALDE_AVX512_TARGET inline __mmask16 settled_lanes(__m512d low, __m512d high,
                                                    __m512i power_index) {
  using namespace binary32_fast_detail;
  // binary64's exponent field begins at bit 20 of the high half.
  constexpr int kFieldInHigh = kBinary64FractionBits - 32;
  // Element j takes the low half of lane j of `low`, and 8 + j that of lane
  // j of `high`.
  const __m512i low_halves_of =
      _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
  const __m512i high_halves_of = _mm512_add_epi32(low_halves_of, splat<kEveryDoubleword<1>>());
  const __m512i low_halves = _mm512_permutex2var_epi32(_mm512_castpd_si512(low), low_halves_of,
                                                      _mm512_castpd_si512(high));
  // The dropped bits less (kHalf - kFastMargin), modulo 2^29, are at most
  // 2 kFastMargin exactly within the margin.
  const __m512i from_margin =
      _mm512_sub_epi32(_mm512_and_si512(low_halves, splat<kEveryDoubleword<kDroppedMask>>()),
                       splat<kEveryDoubleword<kHalf - kFastMargin>>());
  const __m512i margin = splat<kEveryDoubleword<2 * kFastMargin>>();
  if constexpr (!kRangeCheck) return _mm512_cmpgt_epu32_mask(from_margin, margin);
  const __m512i high_halves = _mm512_permutex2var_epi32(_mm512_castpd_si512(low),
                                                       high_halves_of, _mm512_castpd_si512(high));
  const __mmask16 in_range = static_cast<__mmask16>(
      _mm512_cmple_epu32_mask(power_index,
                              splat<kEveryDoubleword<kMaxFastExponent - kMinFastExponent>>()) >>
      4);
  const __mmask16 zero = _mm512_testn_epi32_mask(high_halves, high_halves);
  const __mmask16 normal = _mm512_cmplt_epu32_mask(
      _mm512_sub_epi32(high_halves, splat<kEveryDoubleword<kMinNormalField << kFieldInHigh>>()),
      splat<kEveryDoubleword<kNormalBinades << kFieldInHigh>>());
  const __mmask16 clear_of_midpoint = _mm512_mask_cmpgt_epu32_mask(in_range, from_margin, margin);
  return clear_of_midpoint & (normal | zero);
}

// The values the fast check of finish_record leaves open, kept for the
// scalar conversion (settle_open_values): bit j of `lanes` for token 4 + j,
// its w in w[j], its q in q[4 + j], its sign in bit 4 + j of `negative`.
struct OpenValues {
  alignas(64) std::uint64_t w[16];
  alignas(64) std::int32_t q[16];
  unsigned lanes = 0;
  unsigned negative = 0;
};

// Kinds of tokens with exponents, for finish_record's kLookedUp and the
// form reader's kExponents (bit t for token t): every token, or the last
// real alone (token 14, as results files are written).
inline constexpr unsigned kEveryToken = (1u << 16) - 1;
inline constexpr unsigned kLastReal = 1u << 14;

// The last stage of reading a record, shared by the readers: from the
// mantissa values (as lane_values gives them: tokens j and 4 + j in lane j
// of the first, 8 + j and 12 + j in lane j of the second), the exponents'
// digit groups (the exponent of token 4r + j in doubleword r of lane j)
// and, per token, its minus sign, its exponent's minus and its fraction's
// digits: the integers and the reals' binary32 patterns stored in
// out[0...15).  Values the fast check leaves open go to `open`; those of
// out stay unspecified until settle_open_values.  Returns open.lanes.  Bit
// t of kLookedUp says that token t may have an exponent, whose power is
// then checked to lie in the table and its product to be zero or normal
// (settled_lanes); the others' exponents must be zero.  The readers' kinds
// have every token's (the general reader; forms with exponents in several
// columns), none (forms without exponents) or token 14's alone (a results
// file's form, its last real with an exponent), whose product is checked
// apart, in the general registers.
template <unsigned kLookedUp = kEveryToken>
MORVALDE_AVX512_TARGET inline unsigned finish_record(const __m512i (&mantissa)[2],
                                                   __m512i exponent_groups, __mmask16 negative,
                                                   __mmask16 negative_exponent, __m512i fraction,
                                                   std::uint32_t* out, OpenValues& open) {
  const __m512i zero = _mm512_setzero_si512();
  // Integers: the low 32 bits of each value, negated after a minus.
  const __m128i integers = _mm512_castsi512_si128(_mm512_permutexvar_epi32(
      _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 8, 4, 0), mantissa[0]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_mask_sub_epi32(integers, static_cast<__mmask8>(negative & 0xF),
                                      _mm_setzero_si128(), integers));

  // Reals.  The exponent of token 4r + j is in doubleword r of lane j of
  // the exponents' register: its element 4j + r.
  const __m512i magnitude = _mm512_permutexvar_epi32(
      _mm512_set_epi32(15, 11, 7, 3, 14, 10, 6, 2, 13, 9, 5, 1, 0, 0, 0, 0), exponent_groups);
  const __m512i exponent = _mm512_sub_epi32(
      _mm512_mask_sub_epi32(magnitude, negative_exponent, zero, magnitude), fraction);
  const __m512i sign_bits = _mm512_maskz_mov_epi32(negative, splat<kEveryDoubleword<1u << 31>>());

  // Tokens 4 to 11 in eight lanes, then 12 to 15 (the last a copy) in the
  // low four of eight.
  const __m512i w_low = _mm512_permutex2var_epi64(
      mantissa[0], _mm512_set_epi64(14, 12, 10, 8, 7, 5, 3, 1), mantissa[1]);
  const __m512i w_high =
      _mm512_permutexvar_epi64(_mm512_set_epi64(7, 5, 3, 1, 7, 5, 3, 1), mantissa[1]);
  static_assert(kLookedUp == 0 || kLookedUp == kLastReal || kLookedUp == kEveryToken,
                "a form looks up every token's power, none or the last real's");
  // Below kMinFastExponent wraps above the table.
  __m512i power_index = _mm512_sub_epi32(
      exponent, splat<kEveryDoubleword<static_cast<std::uint32_t>(kMinFastExponent)>>());
  // The last real's index and product are checked apart, from its product
  // alone: at kNaNIndex and above the power is the NaN, and between the
  // table's end and kNaNIndex above 10^38, so that a product with w >= 1
  // lies above the normal binades (and with w = 0 is zero, as it should).
  if constexpr (kLookedUp == kLastReal)
    power_index = _mm512_min_epu32(power_index, splat<kEveryDoubleword<kNaNIndex>>());
  const __m512d product_low =
      eight_products(w_low, _mm512_cvtepu32_epi64(elements_from<4>(power_index)));
  const __m512d product_high =
      eight_products(w_high, _mm512_cvtepu32_epi64(elements_from<12>(power_index)));
  const __m256 low = _mm512_cvtpd_ps(product_low);
  const __m256 high = _mm512_cvtpd_ps(product_high);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4),
                      _mm256_or_si256(_mm256_castps_si256(low), elements_from<4>(sign_bits)));
  _mm_mask_storeu_epi32(out + 12, 0x7,
                        _mm_or_si128(_mm256_castsi256_si128(_mm256_castps_si256(high)),
                                     _mm256_castsi256_si128(elements_from<12>(sign_bits))));
  __mmask16 settled =
      settled_lanes<kLookedUp == kEveryToken>(product_low, product_high, power_index);
  if constexpr (kLookedUp == kLastReal) {
    // Token 14's product, lane 2 of the high eight: zero, or its exponent
    // field within the binary32 normal binades (a NaN's is not).
    using namespace binary32_fast_detail;
    const auto bits = static_cast<std::uint64_t>(_mm_cvtsi128_si64(
        _mm512_extracti64x2_epi64(_mm512_castpd_si512(product_high), 1)));
    if (!zero_or_normal(bits)) settled &= static_cast<__mmask16>(~(1u << 10));
  }
  open.lanes = ~static_cast<unsigned>(settled) & 0x7FFu;
  if (open.lanes != 0) {
    _mm512_store_si512(open.w, w_low);
    _mm512_store_si512(open.w + 8, w_high);
    _mm512_store_si512(open.q, exponent);
    open.negative = negative;
  }
  return open.lanes;
}

// Settles the values that finish_record left open, one at a time, in
// out[4...15).  Called after all the vector work: the calls clobber every
// vector register.
inline void settle_open_values(const OpenValues& open, std::uint32_t* out) {
  for (unsigned left = open.lanes; left != 0; left &= left - 1) {
    const int j = std::countr_zero(left);
    const int i = 4 + j;
    out[i] = short_decimal_to_binary32(open.negative >> i & 1, open.w[j], open.q[i]);
  }
}

// The same for the N records of a group, values[n] those of record n, when
// `any_open`, the lanes that finish_record returned for them or-ed
// together, is not zero.  The readers test those returned lanes, kept in a
// register, not each record's lanes read back from memory: that test is
// the last step of a group, which waits for all of its conversions.
template <int N>
[[gnu::always_inline]] inline void settle_open_values(unsigned any_open,
                                                      const OpenValues (&open)[N],
                                                      std::uint32_t* const (&values)[N]) {
  if (any_open == 0) [[likely]] return;
  for (int n = 0; n < N; ++n) settle_open_values(open[n], values[n]);
}

}  // namespace avx512_record_scan_detail

// As index_tokens (token_index.h), with the same contract, and
// `end_of_text` set when the text holds a 0x1A byte (left alone when not):
// the white-space mask of 64 bytes comes from two compares, and the offsets
// of the token edges are packed by byte compression and widened sixteen at
// a time.  A 0x1A is looked for on the same loads, as a zero in the
// bytewise least of every byte xor 0x1A: two instructions for 64 bytes, and
// one test at the end.
[[gnu::always_inline]] MORVALDE_AVX512_TARGET inline std::size_t avx512_index_tokens(
    const char* p, std::size_t size, std::uint32_t* edges, bool& end_of_text) {
  using namespace avx512_record_scan_detail;
  const __m512i offsets = _mm512_set_epi8(
      63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
      40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
      17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  // Appends base + the place of each set bit of `bits` to out[n...].
  const auto append = [&offsets](std::uint64_t bits, std::uint32_t base, std::uint32_t* out,
                                 std::size_t& n) MORVALDE_AVX512_TARGET {
    const __m512i places = _mm512_maskz_compress_epi8(bits, offsets);
    const __m512i first = _mm512_set1_epi32(static_cast<int>(base));
    const auto count = static_cast<std::size_t>(std::popcount(bits));
    std::uint32_t* const at = out + n;
    _mm512_storeu_si512(at, _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_castsi512_si128(places)),
                                             first));
    // Records of numbers have a few edges in 64 bytes; up to 64 are taken.
    if (count > 16) [[unlikely]] {
      _mm512_storeu_si512(at + 16, _mm512_add_epi32(_mm512_cvtepu8_epi32(
                                       _mm512_extracti32x4_epi32(places, 1)), first));
      _mm512_storeu_si512(at + 32, _mm512_add_epi32(_mm512_cvtepu8_epi32(
                                       _mm512_extracti32x4_epi32(places, 2)), first));
      _mm512_storeu_si512(at + 48, _mm512_add_epi32(_mm512_cvtepu8_epi32(
                                       _mm512_extracti32x4_epi32(places, 3)), first));
    }
    n += count;
  };
  // Space, or 9 to 13 (tab, LF, VT, FF, CR).
  __m512i least = _mm512_set1_epi8(-1);
  const auto white_space = [&least](const char* q) MORVALDE_AVX512_TARGET {
    const __m512i v = _mm512_loadu_si512(q);
    least = _mm512_min_epu8(least, _mm512_xor_si512(v, _mm512_set1_epi8(InputStream::kEndOfText)));
    return static_cast<std::uint64_t>(
        _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(' ')) |
        _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(9)), _mm512_set1_epi8(5)));
  };
  const std::size_t count = index_token_edges(p, size, edges, white_space, append);
  if (_mm512_test_epi8_mask(least, least) != ~std::uint64_t{0}) end_of_text = true;
  return count;
}

// Reads the fifteen tokens of each of N consecutive records, token i of
// record n at text + edges[2(15n + i)] with the white space after it at
// text + edges[2(15n + i) + 1] (16 bytes readable from each token's
// start; the edges as index_tokens stores them), and
// stores the values of record n at values[n] in record order: the integers
// as scan_integer gives them, the reals' binary32 patterns.  Returns a mask
// with bit n set when record n was read; a record is refused when one of
// its tokens is longer than 16 characters or not of the form its reader
// takes, and its values are then unspecified.  Several records at once
// (the kernel reads three) let the processor work on one while another
// waits for its results: each step below is done for all before the next.
template <int N>
[[gnu::always_inline]] MORVALDE_AVX512_TARGET inline unsigned avx512_read_records(
    const char* text, const std::uint32_t* edges, std::uint32_t* const (&values)[N]) {
  using namespace avx512_record_scan_detail;
  const __m512i zero = _mm512_setzero_si512();
  const __m512i one = splat<kEveryDoubleword<1>>();

  __m512i length[N];
  __mmask16 refused[N];
  __m512i raw[N][4];
  for (int n = 0; n < N; ++n) {
    length[n] = token_lengths(edges + 2 * kRecordTokens * n);
    refused[n] = _mm512_cmpgt_epu32_mask(length[n], splat<kEveryDoubleword<kMaxLength>>());
  }
  for (int n = 0; n < N; ++n) load_tokens<false>(text, edges + 2 * kRecordTokens * n, raw[n]);

  // The form of each token, one to an element.
  __m512i minus[N], signs[N], marks[N], points[N], in_token[N], length_bit[N];
  for (int n = 0; n < N; ++n) {
    length_bit[n] = _mm512_sllv_epi32(one, length[n]);
    in_token[n] = _mm512_sub_epi32(length_bit[n], one);
    const TokenMasks masks = token_masks(raw[n]);
    minus[n] = masks.minus;
    signs[n] = _mm512_or_si512(masks.minus, masks.plus);
    // A real's mantissa ends at its first exponent mark, or with the
    // token; an integer's with the token.
    marks[n] = _mm512_and_si512(masks.marks, in_token[n]);
    points[n] = masks.points;
  }
  __m512i end[N], point_at[N], fraction[N], count[N], exponent_count[N];
  __mmask16 has_point[N], negative_exponent[N];
  for (int n = 0; n < N; ++n) {
    const __m512i end_bit = lowest_bit(_mm512_or_si512(marks[n], length_bit[n]));
    end[n] = highest_place(end_bit);
    // Its point is the last one before that end; any other, or any in an
    // integer, is gathered with the digits and refused there.  Without a
    // point the place is meaningless, and the fraction below is zero.
    points[n] = _mm512_and_si512(points[n], _mm512_sub_epi32(end_bit, one));
    has_point[n] = _mm512_test_epi32_mask(points[n], points[n]);
    point_at[n] = highest_place(points[n]);
    const __m512i sign = _mm512_and_si512(signs[n], one);
    fraction[n] = _mm512_maskz_sub_epi32(has_point[n], _mm512_sub_epi32(end[n], one), point_at[n]);
    count[n] = _mm512_mask_sub_epi32(_mm512_sub_epi32(end[n], sign), has_point[n],
                                     _mm512_sub_epi32(end[n], sign), one);
    refused[n] |= _mm512_cmpeq_epi32_mask(count[n], zero);
    // The exponent: after the mark an optional sign, then 1 to
    // kMaxExponentDigits digits up to the token's end.
    const __mmask16 has_exponent = _mm512_cmplt_epu32_mask(end[n], length[n]);
    const __m512i after_mark = _mm512_add_epi32(end[n], one);
    const __m512i exponent_sign = _mm512_maskz_and_epi32(
        has_exponent, _mm512_srlv_epi32(_mm512_and_si512(signs[n], in_token[n]), after_mark),
        one);
    exponent_count[n] = _mm512_maskz_sub_epi32(has_exponent, length[n],
                                               _mm512_add_epi32(after_mark, exponent_sign));
    refused[n] |=
        _mm512_mask_cmpeq_epi32_mask(has_exponent, exponent_count[n], zero) |
        _mm512_cmpgt_epu32_mask(exponent_count[n], splat<kEveryDoubleword<kMaxExponentDigits>>());
    negative_exponent[n] =
        _mm512_test_epi32_mask(_mm512_srlv_epi32(minus[n], after_mark), exponent_sign);
  }

  // What the permutes need, per token, with its lane's first byte in the
  // register (16 * (i % 4)) added: the last mantissa byte, the last byte;
  // and from where the byte before the point is skipped (16: never).
  const __m512i lane_base = _mm512_set_epi32(48, 32, 16, 0, 48, 32, 16, 0, 48, 32, 16, 0, 48, 32,
                                             16, 0);
  const __m512i k = from_lane_end();
  const __m512i places = exponent_places();
  const __m512i nine = splat<kEveryByte<9>>();
  __mmask64 not_digits[N];
  __m512i mantissa[N][2];
  __m512i exponent_groups[N];
  for (int n = 0; n < N; ++n) {
    const __m512i last_mantissa_byte = _mm512_add_epi32(_mm512_sub_epi32(end[n], one), lane_base);
    const __m512i last_byte = _mm512_add_epi32(_mm512_sub_epi32(length[n], one), lane_base);
    const __m512i skip_from =
        _mm512_mask_mov_epi32(splat<kEveryDoubleword<16>>(), has_point[n], fraction[n]);
    not_digits[n] = 0;
    __m512i mantissa_digits[4];
    __m512i digits_text[4];  // each byte less '0': a digit's value
    for (int r = 0; r < 4; ++r) {
      digits_text[r] = _mm512_sub_epi8(raw[n][r], splat<kEveryByte<'0'>>());
      // Byte k from a lane's end takes byte end - 1 - k of the token, one
      // further down once past the fraction's digits.
      __m512i source = _mm512_sub_epi8(spread(last_mantissa_byte, r), k);
      source = _mm512_mask_sub_epi8(source, _mm512_cmpge_epu8_mask(k, spread(skip_from, r)),
                                    source, splat<kEveryByte<1>>());
      const __m512i digits = _mm512_maskz_permutexvar_epi8(
          _mm512_cmplt_epu8_mask(k, spread(count[n], r)), source, digits_text[r]);
      not_digits[n] |= _mm512_cmpgt_epu8_mask(digits, nine);
      mantissa_digits[r] = digits;
    }
    // Tokens j and 4 + j in lane j of the first, 8 + j and 12 + j in
    // lane j of the second.
    mantissa[n][0] = lane_values(mantissa_digits[0], mantissa_digits[1]);
    mantissa[n][1] = lane_values(mantissa_digits[2], mantissa_digits[3]);
    // The exponent digits of registers 1 and 2 come by one permute of both
    // (an index of 64 and above takes from register 2), those of register
    // 3 by a second.
    constexpr __mmask64 kFromFirstTwo = 0x0FF00FF00FF00FF0;
    constexpr __mmask64 kFromThird = 0xF000F000F000F000;
    const __m512i second_register = _mm512_set4_epi32(0, 0x40404040, 0, 0);
    const __mmask64 wanted = _mm512_cmplt_epu8_mask(places, spread_exponents(exponent_count[n]));
    const __m512i exponent_source = _mm512_sub_epi8(spread_exponents(last_byte), places);
    const __m512i first_two = _mm512_maskz_permutex2var_epi8(
        wanted & kFromFirstTwo, digits_text[1], _mm512_add_epi8(exponent_source, second_register),
        digits_text[2]);
    const __m512i exponent_digits = _mm512_mask_permutexvar_epi8(
        first_two, wanted & kFromThird, exponent_source, digits_text[3]);
    not_digits[n] |= _mm512_cmpgt_epu8_mask(exponent_digits, nine);
    exponent_groups[n] = four_digit_groups(exponent_digits);
  }

  unsigned taken = 0;
  unsigned any_open = 0;
  OpenValues open[N];
  for (int n = 0; n < N; ++n) {
    if ((refused[n] | not_digits[n]) != 0) continue;
    taken |= 1u << n;
    any_open |= finish_record(mantissa[n], exponent_groups[n],
                              _mm512_test_epi32_mask(minus[n], one), negative_exponent[n],
                              fraction[n], values[n], open[n]);
  }
  // The rare values the fast check leaves open, one at a time, after all
  // the vector work.
  settle_open_values(any_open, open, values);
  return taken;
}

// One record: true when it was read (see avx512_read_records).
[[gnu::always_inline]] MORVALDE_AVX512_TARGET inline bool avx512_read_record(
    const char* text, const std::uint32_t* edges,
    std::uint32_t (&values)[avx512_record_scan_detail::kRecordTokens]) {
  std::uint32_t* const out[1] = {values};
  return avx512_read_records<1>(text, edges, out) != 0;
}

#endif

}  // namespace morvalde
