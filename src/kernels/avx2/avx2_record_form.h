// Reading a record by the form of a record before it, with AVX2: the
// shortcut of the AVX2 record reader (avx2_record_scan.h) for files whose
// columns keep one layout from record to record, as printf formats such
// as %10.6f or %15.7E write them.  The run-time check is kAvx2Kernel.runs_here()
// (kernel.h).
//
// The idea.  A column written with a fixed format ends each of its tokens
// the same way: six digits after the point, say, or "E", a sign and two
// digits; only the digits before the point, and a leading sign, vary.  So
// each token is loaded right-aligned, ending at its lane's end, and the
// form made from the layout of an earlier record (learn_record_layout in
// record_layout.h, then avx2_form_of) says, for each of the sixteen lanes,
// where the point, the exponent mark and the exponent's sign stand counted
// from the end: its suffix.  A record is
// read by the form when, in every token, the suffix's characters are
// where the form has them and everything else is a digit, but for a
// leading sign; then its places are those that find_places would find, and
// the shuffle controls that gather the digits are the form's, less the
// bytes before each token's start.  Where anything differs the record is
// refused here and read the general way.
//
// What is checked, and why it is enough (everything else is as in
// find_places and read_values):
//  - each token fits a lane (at most kMaxLength);
//  - its point and its exponent mark (e or E) stand where the form has
//    them, and so does its exponent's sign, where the form has one;
//  - every other byte from its first digit on is gathered as a digit and
//    must be one.  So a stray point, mark or sign refuses the record, as
//    it does in read_values, and the mark and the point before it are the
//    first ones, those find_places would find;
//  - it holds the form's suffix (the point and what follows it, or the
//    exponent), with a leading sign before it, not in it; and where the
//    form has no digit after the point (or no point), at least one digit
//    before it: "-" or "." alone is no number.  That is not compared:
//    the digits are gathered from the token's first digit, but never from
//    above the form's digit floor, the place of the last digit before the
//    suffix (of the point, with fraction digits).  A token that starts
//    above it brings in its sign, or the white space before it, as a
//    digit, or puts that white space where the form has its point, its
//    mark, its exponent's sign or an exponent digit: each refuses it.
#pragma once

#include "kernels/avx2/avx2_record_scan.h"
#include "kernels/record_layout.h"

namespace morvalde {

#if defined(MORVALDE_AVX2_RECORD_SCAN)

namespace avx2_record_scan_detail {

// The form of a record's tokens, learnt from one record, for reading
// others: per register, two tokens in its two lanes as in Places, each
// byte counted from the lane's end where a token ends.
struct alignas(32) Avx2RecordForm {
  // (t | mark_or) == mark_expected for every byte t of a lane that keeps
  // the form: "." at the point, "e" with 0x20 at the mark (e or E), all
  // ones elsewhere.
  __m256i mark_or[8], mark_expected[8];
  // All ones in doublewords 0 to 2 of the lane of a token whose exponent
  // has a sign.
  __m256i exponent_sign[8];
  // In every byte of each lane: the digit floor, the lowest place from
  // which the digits are gathered whatever the token's start (see the top
  // of this file).
  __m256i digit_floor[8];
  __m256i mantissa_source[8];  // the mantissa's shuffle control, as in read_values
  __m256i sign_source[8];      // the exponent sign's place in doublewords 0 to 2; 0x80: none
  __m256i fraction[2];         // fraction digits of tokens 0 to 7, and 8 to 15
  // Per token, as fraction: where its exponent's digits stand among its
  // last four bytes (exponent_digit_bytes).
  __m256i exponent_digits[2];
  // The powers of ten of tokens 4 + 4g to 7 + 4g (token 15 a copy of token
  // 7), 10^-fraction, as finish_values takes them: those of tokens without
  // an exponent.
  __m256d powers[3];
  int exponents;  // bit t: token t has an exponent
};

// What the second stage of reading a record by form finds, for the third:
// the values of its registers' mantissas in halves (halves_of[i] those of
// registers 2i and 2i + 1, as lane_halves gives them), its tokens'
// exponents (one to an element, as finish_values takes them) and, register
// by register, the bytes that compared equal to a minus sign.
struct FormDigits {
  __m256i halves_of[4], exponents[2], minus_bytes[8];
};

// The first stage of reading one record by form, its tokens' edges as
// avx2_read_records takes them: each token's first place in its lane, 16
// less its length, in `starts` (as element_bytes gives them).  False when
// a token is longer than kMaxLength.
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline bool token_starts(const std::uint32_t* edges,
                                                                   __m256i& starts) {
  __m256i length[2];
  const bool fit = token_lengths(edges, length);
  const __m256i sixteen = splat<kEveryDoubleword<16>>();
  starts = element_bytes(_mm256_sub_epi32(sixteen, length[0]),
                         _mm256_sub_epi32(sixteen, length[1]));
  return fit;
}

// The second stage of reading one record by `form`, its edges as
// token_starts takes them and its tokens' starts as it gives them, each
// token's 16 bytes before its end readable.  True when every token has the
// form's layout (see the top of this file); what finish_by_form needs is
// then in `found`.  Bit t of kExponents says that token t may have an
// exponent: its register's last four bytes are taken for the exponents'
// digits, which are checked (those of a token without any giving zero).
// The other registers have none of the exponents' work.  It must hold
// every bit of the form's `exponents`.
template <unsigned kExponents>
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline bool gather_by_form(
    const char* text, const std::uint32_t* edges, const Avx2RecordForm& form, __m256i starts,
    FormDigits& found) {
  __m256i (&halves_of)[4] = found.halves_of;
  __m256i (&minus_bytes)[8] = found.minus_bytes;
  const auto end = [edges](int t) { return edges[2 * (t > 14 ? t - 8 : t) + 1]; };
  __m256i agrees = _mm256_set1_epi8(-1);  // a known value: the first and folds away
  // The bytewise largest of the digits (no_digit_above_nine), and all ones
  // where an exponent's sign is missing.
  __m256i refused = _mm256_setzero_si256();
  __m256i digits_of[8];
  // Each token ends at its lane's end: the exponent's digits stand in the
  // lane's last four bytes.
  __m256i token_ends[8];
  #pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) {
    const __m256i text_r =
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(text + end(r + 8) - 16),
                            reinterpret_cast<const __m128i*>(text + end(r) - 16));
    const __m256i raw = _mm256_sub_epi8(text_r, splat<kEveryByte<'0'>>());
    agrees = _mm256_and_si256(agrees, _mm256_cmpeq_epi8(_mm256_or_si256(text_r, form.mark_or[r]),
                                                        form.mark_expected[r]));
    // Known once unrolled.
    const bool exponents_here = ((kExponents >> r | kExponents >> (r + 8)) & 1) != 0;
    // The token's first byte (16 less its length, in every byte of its
    // lane) and, in a register with exponents, the exponent's sign in
    // doublewords 0 to 2, read by one shuffle.  Without exponents the
    // first byte is in every byte of the lane, and so is its sign: the
    // doublewords 2 that stand for exponent signs then hold the leading
    // sign, which is harmless, as those tokens' exponent digits are zero.
    const __m256i start = spread_byte(starts, r);
    const __m256i signs = _mm256_shuffle_epi8(
        text_r, exponents_here ? _mm256_blend_epi32(form.sign_source[r], start, 0x88) : start);
    minus_bytes[r] = _mm256_cmpeq_epi8(signs, splat<kEveryByte<'-'>>());
    __m256i is_sign =
        _mm256_or_si256(minus_bytes[r], _mm256_cmpeq_epi8(signs, splat<kEveryByte<'+'>>()));
    if (exponents_here) {
      refused = _mm256_or_si256(refused, _mm256_andnot_si256(is_sign, form.exponent_sign[r]));
      is_sign = _mm256_shuffle_epi32(is_sign, 0xFF);
    }
    // The mantissa's digits start after a leading sign, or at the digit
    // floor for a token that starts above it.
    const __m256i gathered_from =
        _mm256_min_epi8(_mm256_sub_epi8(start, is_sign), form.digit_floor[r]);
    // A control byte or-ed with all ones has its top bit set: the shuffle
    // writes a zero there.
    const __m256i source = _mm256_or_si256(
        form.mantissa_source[r], _mm256_cmpgt_epi8(gathered_from, form.mantissa_source[r]));
    const __m256i digits = digits_of[r] = _mm256_shuffle_epi8(raw, source);
    token_ends[r] = exponents_here ? raw : _mm256_setzero_si256();
    refused = _mm256_max_epu8(refused, digits);
    if (r % 2 == 1) halves_of[r / 2] = lane_halves(digits_of[r - 1], digits);
    // Each register's checks are folded in here, not left for the end:
    // GCC (12) otherwise regroups the chains of ands and ors and keeps
    // every register's operands, spilling them to the stack.
    asm("" : "+x"(agrees), "+x"(refused));
  }
  if constexpr (kExponents != 0) {
    __m256i ends[2];
    last_four_bytes(token_ends, ends);
    // A half of the tokens without exponents (tokens 0 to 7, as results
    // files are written) has none of their work.
    constexpr unsigned kHalves = ((kExponents & 0xFF) != 0) | ((kExponents >> 8) != 0) << 1;
    exponents_from_ends<kHalves>(ends, form.exponent_digits, refused, found.exponents);
  }
  return _mm256_movemask_epi8(agrees) == -1 && no_digit_above_nine(refused);
}

// The third stage: the values of a record that gather_by_form took, stored
// in values[0...kValuesStored) as avx2_read_records stores them.  A real
// without an exponent takes the form's power of ten.
template <unsigned kExponents>
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline void finish_by_form(
    const Avx2RecordForm& form, const FormDigits& found, std::uint32_t* values) {
  __m256i negative_exponent[2], minus[2];
  upper_doublewords(found.minus_bytes, negative_exponent, minus);
  finish_values<kExponents>(found.halves_of, kExponents != 0 ? &found.exponents : nullptr,
                            minus, negative_exponent, form.fraction, values, form.powers);
}

// Reads N consecutive records by `form` (edges and text as gather_by_form
// takes them), storing record n's values in values[n][0...kValuesStored):
// bit n of the result set when record n was read, and only those before
// the first refused.  Each stage is done for every record before the next,
// so that the processor works on one while another waits for its results.
// The starts are a stage of their own, so that every record's lengths are
// found before any record's text is checked.
template <unsigned kExponents, int N>
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline unsigned read_records_by_form(
    const char* text, const std::uint32_t* edges, const Avx2RecordForm& form,
    std::uint32_t* const (&values)[N]) {
  FormDigits found[N];
  bool taken[N];
  __m256i starts[N];
  #pragma GCC unroll 4
  for (int n = 0; n < N; ++n) taken[n] = token_starts(edges + 2 * kRecordTokens * n, starts[n]);
  #pragma GCC unroll 4
  for (int n = 0; n < N; ++n)
    taken[n] = taken[n] && gather_by_form<kExponents>(text, edges + 2 * kRecordTokens * n, form,
                                                      starts[n], found[n]);
  #pragma GCC unroll 4
  for (int n = 0; n < N; ++n) {
    if (!taken[n]) return (1u << n) - 1;
    finish_by_form<kExponents>(form, found[n], values[n]);
  }
  return (1u << N) - 1;
}

}  // namespace avx2_record_scan_detail

// The form for avx2_read_records_by_form of records of `layout` (as
// learn_record_layout learns it).
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline void avx2_form_of(
    const RecordLayout& layout, avx2_record_scan_detail::Avx2RecordForm& form) {
  using namespace avx2_record_scan_detail;
  const __m256i ones = splat<kEveryByte<0xFF>>();
  // Tokens 0 to 7, then 8 to 15, token 15 a copy of token 7.
  const auto tokens = [&](const std::int32_t* of, int h) MORVALDE_AVX2_TARGET {
    const __m256i first = _mm256_load_si256(reinterpret_cast<const __m256i*>(of));
    if (h == 0) return first;
    return _mm256_blend_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(of + 8)), first,
                              0x80);
  };
  // Each token's places counted from its end, where it ends in its lane,
  // one token to an element, packed a byte each into two doublewords:
  //   X  the exponent part's length,
  //   F  16 less the fraction's digits, 0 without a point: the mantissa's
  //      shuffle skips the point for the bytes below it,
  //   P  the point's place (all ones: none), M the mark's (16: none),
  //   sign_at  the exponent sign's place (0x80: none), and
  //   floor  the digit floor: 15 less the suffix, plus 1 with fraction
  //      digits.
  __m256i packed[2][2];
  form.exponents = 0;
  #pragma GCC unroll 8
  for (int h = 0; h < 2; ++h) {
    const __m256i x = tokens(layout.exponent_part, h);
    const __m256i fraction = tokens(layout.fraction_digits, h);
    const __m256i has_point = tokens(layout.has_point, h);
    const __m256i exponent_count = tokens(layout.exponent_digits, h);
    const __m256i sign = tokens(layout.exponent_sign, h);
    const __m256i byte = splat<kEveryDoubleword<0xFF>>();
    const __m256i suffix = _mm256_add_epi32(
        x, _mm256_and_si256(has_point, _mm256_add_epi32(fraction, splat<kEveryDoubleword<1>>())));
    const __m256i f =
        _mm256_and_si256(has_point, _mm256_sub_epi32(splat<kEveryDoubleword<16>>(), fraction));
    const __m256i point_at = _mm256_or_si256(
        _mm256_sub_epi32(_mm256_sub_epi32(splat<kEveryDoubleword<15>>(), x), fraction),
        _mm256_andnot_si256(has_point, byte));
    const __m256i mark_at = _mm256_sub_epi32(splat<kEveryDoubleword<16>>(), x);
    const __m256i sign_at = _mm256_blendv_epi8(
        splat<kEveryDoubleword<0x80>>(), _mm256_sub_epi32(splat<kEveryDoubleword<17>>(), x), sign);
    const __m256i digit_floor =
        _mm256_sub_epi32(_mm256_sub_epi32(splat<kEveryDoubleword<15>>(), suffix),
                         _mm256_cmpgt_epi32(fraction, _mm256_setzero_si256()));
    const auto pack = [&](__m256i b0, __m256i b1, __m256i b2, __m256i b3) MORVALDE_AVX2_TARGET {
      return _mm256_or_si256(
          _mm256_or_si256(b0, _mm256_slli_epi32(b1, 8)),
          _mm256_or_si256(_mm256_slli_epi32(b2, 16), _mm256_slli_epi32(b3, 24)));
    };
    packed[0][h] = pack(x, f, _mm256_and_si256(point_at, byte), _mm256_setzero_si256());
    packed[1][h] = pack(mark_at, sign_at, digit_floor, _mm256_setzero_si256());
    form.exponents |=
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(x, _mm256_setzero_si256())))
        << (8 * h);
    form.fraction[h] = fraction;
    form.exponent_digits[h] = exponent_digit_bytes(exponent_count);
  }
  alignas(32) double powers[12];
  for (int i = 0; i < 12; ++i) {
    const int t = 4 + i == 15 ? 7 : 4 + i;
    powers[i] = kPowersOfTen[-layout.fraction_digits[t] - kMinFastExponent];
  }
  for (int g = 0; g < 3; ++g) form.powers[g] = _mm256_load_pd(powers + 4 * g);
  const Interleaved first = interleave(packed[0][0], packed[0][1]);
  const Interleaved second = interleave(packed[1][0], packed[1][1]);
  const __m256i place = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,  //
                                         0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m256i below_twelve = _mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0);
  #pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) {
    const __m256i a = spread(first, r), b = spread(second, r);
    const __m256i x = byte_of<0>(a), f = byte_of<1>(a), point = byte_of<2>(a);
    const __m256i mark = byte_of<0>(b), sign_at = byte_of<1>(b);
    form.digit_floor[r] = byte_of<2>(b);
    form.mantissa_source[r] =
        _mm256_add_epi8(_mm256_sub_epi8(place, x), _mm256_cmpgt_epi8(f, place));
    form.sign_source[r] = sign_at;
    form.exponent_sign[r] =
        _mm256_and_si256(_mm256_cmpgt_epi8(sign_at, ones), below_twelve);  // below 0x80
    const __m256i at_point = _mm256_cmpeq_epi8(place, point);
    const __m256i at_mark = _mm256_cmpeq_epi8(place, mark);
    const __m256i elsewhere = _mm256_xor_si256(_mm256_or_si256(at_point, at_mark), ones);
    form.mark_or[r] =
        _mm256_or_si256(elsewhere, _mm256_and_si256(at_mark, splat<kEveryByte<0x20>>()));
    form.mark_expected[r] = _mm256_or_si256(
        elsewhere, _mm256_or_si256(_mm256_and_si256(at_point, splat<kEveryByte<'.'>>()),
                                   _mm256_and_si256(at_mark, splat<kEveryByte<'e'>>())));
  }
}

// Learns the form of the record whose tokens' edges are at `edges` (as
// avx2_read_records takes them) into `form`, for
// avx2_read_records_by_form.  False, with `form` unspecified, when
// learn_record_layout refuses the record.
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline bool avx2_learn_form(
    const char* text, const std::uint32_t* edges, avx2_record_scan_detail::Avx2RecordForm& form) {
  RecordLayout layout;
  if (!learn_record_layout(text, edges, layout)) return false;
  avx2_form_of(layout, form);
  return true;
}

// Reads the N records whose tokens' edges start at `edges` by `form` (see
// the top of this file): bit n of the result set when record n was read,
// and only those before the first refused, record n's values stored in
// values[n][0...kValuesStored) as avx2_read_records stores them.  Each
// token's 16 bytes before its end must be readable.
template <int N>
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline unsigned avx2_read_records_by_form(
    const char* text, const std::uint32_t* edges,
    const avx2_record_scan_detail::Avx2RecordForm& form, std::uint32_t* const (&values)[N]) {
  using namespace avx2_record_scan_detail;
  // Three kinds: no exponents (a file written with %f alone); an exponent
  // in the last real alone (%f columns and a last %e one, as results files
  // are written); and any others, every register read.
  constexpr unsigned kLastReal = 1u << 14;
  constexpr unsigned kEveryToken = (1u << 16) - 1;
  if (form.exponents == 0) return read_records_by_form<0, N>(text, edges, form, values);
  if (form.exponents == kLastReal)
    return read_records_by_form<kLastReal, N>(text, edges, form, values);
  return read_records_by_form<kEveryToken, N>(text, edges, form, values);
}

// One record by `form`: true when it was read (see
// avx2_read_records_by_form), its values stored in values[0...kValuesStored).
[[gnu::always_inline]] MORVALDE_AVX2_TARGET inline bool avx2_read_by_form(
    const char* text, const std::uint32_t* edges,
    const avx2_record_scan_detail::Avx2RecordForm& form, std::uint32_t* values) {
  std::uint32_t* const out[1] = {values};
  return avx2_read_records_by_form<1>(text, edges, form, out) != 0;
}

#endif

}  // namespace morvalde
