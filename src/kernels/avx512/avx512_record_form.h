// Reading a record by the form of a record before it, with AVX-512: the
// shortcut of the AVX-512 record reader (avx512_record_scan.h) for files
// whose columns keep one layout from record to record, as printf formats
// such as %12.6f or %12.5e write them.  The idea and the checks are those
// of the AVX2 kernel's form reader (avx2_record_form.h, whose top says why
// they are enough): each token is loaded right-aligned, ending at its
// lane's end, and the form, made from the layout of an earlier record,
// says where its point, exponent mark and exponent sign stand; everything
// else from its first digit on must be a digit.  Here the tokens take the
// lanes of four registers as in the general reader (token i in lane i % 4
// of register i / 4, lane 15 a copy of token 14), and what is one per
// token (the lengths, the leading sign, the exponent's sign, the first
// digit's limit) is done once for all sixteen, one token to an element.
// The run-time check is kAvx512Kernel.runs_here() (kernel.h).
#pragma once

#include "kernels/avx512/avx512_record_scan.h"
#include "kernels/record_layout.h"

namespace morvalde {

#if defined(MORVALDE_AVX512_RECORD_SCAN)

namespace avx512_record_scan_detail {

// The form of a record's tokens, learnt from one record, for reading
// others.  Places are those of a lane's bytes, 0 to 15, where a token ends
// at 15.
struct alignas(64) Avx512RecordForm {
  // (t | mark_or) == mark_expected for every byte t of a lane that keeps
  // the form: "." at the point, "e" with 0x20 at the mark (e or E), all
  // ones elsewhere.
  __m512i mark_or[4], mark_expected[4];
  // Byte p of a lane: the place of the digit that goes to place p of the
  // mantissa's digits, right-aligned (below zero: none).
  __m512i mantissa_source[4];
  // Registers 1 to 3: the places of the exponent's digits, right-aligned
  // in doubleword r of each lane (as the general reader gathers them);
  // 0x80 where none.
  __m512i exponent_source[4];
  // Per token, places in its pair of registers (registers 0 and 1, or 2
  // and 3), for a byte permute of the pair: in byte 0, its lane's first
  // byte (64 (r % 2) + 16 j, for register r's lane j); in byte 1, its
  // exponent's sign (any byte of the lane when it has none).
  __m512i sign_places;
  __m512i digit_limit;      // per token: its first digit stands below this place
  __m512i fraction;         // per token: its fraction's digits
  __mmask16 exponent_sign;  // the tokens whose exponent has a sign
  unsigned exponents;       // bit t: token t has an exponent (t below 15)
};

// Reads N consecutive records by `form`, their tokens' edges as
// avx512_read_records takes them, each token's 16 bytes before its end
// readable, record n's values stored in values[n][0...15) as
// avx512_read_records stores them.  Returns a mask with bit n set when record
// n has the form's layout and was read; the values of a record not read are
// unspecified.  Bit t of kExponents says that token t may have an exponent,
// as finish_record's kLookedUp: every token, none (a file written with %f
// alone, read without the exponents' work and checks) or token 14 alone.  It
// must hold every bit of the form's `exponents`.  As in avx512_read_records,
// each step is done for every record before the next, so that the processor
// works on one while another waits for its results.
template <unsigned kExponents, int N>
[[gnu::always_inline]] MORVALDE_AVX512_TARGET inline unsigned read_by_form(
    const char* text, const std::uint32_t* edges, const Avx512RecordForm& form,
    std::uint32_t* const (&values)[N]) {
  const __m512i one = splat<kEveryDoubleword<1>>();
  const __m512i byte = splat<kEveryDoubleword<0xFF>>();
  // Each token's first place in its lane, and the tokens right-aligned:
  // each lane holds the 16 bytes that end where its token ends.
  __m512i start[N];
  __mmask16 refused[N];
  __m512i text_of[N][4];
  for (int n = 0; n < N; ++n) {
    const __m512i length = token_lengths(edges + 2 * kRecordTokens * n);
    refused[n] = _mm512_cmpgt_epu32_mask(length, splat<kEveryDoubleword<kMaxLength>>());
    start[n] = _mm512_sub_epi32(splat<kEveryDoubleword<kMaxLength>>(), length);
  }
  for (int n = 0; n < N; ++n) load_tokens<true>(text, edges + 2 * kRecordTokens * n, text_of[n]);

  // Each token's first byte and the byte of its exponent's sign, one token
  // to an element, by one permute of each pair of registers.  (A start
  // past a refused token's lane makes a wrong index, harmless: the record
  // is refused.)
  __m512i first_digit[N];
  __mmask16 minus[N], negative_exponent[N];
  for (int n = 0; n < N; ++n) {
    const __m512i sign_index = _mm512_add_epi32(form.sign_places, start[n]);
    const __m512i signs = _mm512_mask_blend_epi32(
        0xFF00, _mm512_permutex2var_epi8(text_of[n][0], sign_index, text_of[n][1]),
        _mm512_permutex2var_epi8(text_of[n][2], sign_index, text_of[n][3]));
    const __m512i leading = _mm512_and_si512(signs, byte);
    minus[n] = _mm512_cmpeq_epi32_mask(leading, splat<kEveryDoubleword<'-'>>());
    const __mmask16 leading_sign =
        minus[n] | _mm512_cmpeq_epi32_mask(leading, splat<kEveryDoubleword<'+'>>());
    // The mantissa's digits start after a leading sign.
    first_digit[n] = _mm512_mask_add_epi32(start[n], leading_sign, start[n], one);
    refused[n] |= _mm512_cmpge_epi32_mask(first_digit[n], form.digit_limit);
    negative_exponent[n] = 0;
    if (kExponents) {
      const __m512i exponent_sign = _mm512_and_si512(_mm512_srli_epi32(signs, 8), byte);
      const __mmask16 exponent_minus =
          _mm512_cmpeq_epi32_mask(exponent_sign, splat<kEveryDoubleword<'-'>>());
      const __mmask16 exponent_signed =
          exponent_minus | _mm512_cmpeq_epi32_mask(exponent_sign, splat<kEveryDoubleword<'+'>>());
      refused[n] |= form.exponent_sign & ~exponent_signed;
      negative_exponent[n] = exponent_minus & form.exponent_sign;
    }
  }

  // The bytes: the marks where the form has them, and the digits gathered,
  // right-aligned, each a digit.
  const __m512i nine = splat<kEveryByte<9>>();
  __mmask64 wrong[N];
  __m512i mantissa[N][2], exponent_groups[N];
  for (int n = 0; n < N; ++n) {
    // The bits in which the bytes at the marks differ from the form's,
    // gathered by one ternary logic instruction and an or a register and
    // tested once, not compared into a mask register each.
    __m512i mark_differences = _mm512_setzero_si512();
    __m512i digits[4];
    __m512i exponent_digits = _mm512_setzero_si512();
    __m512i largest = _mm512_setzero_si512();  // the bytewise largest of the digits
    for (int r = 0; r < 4; ++r) {
      // (text | mark_or) ^ mark_expected: 0x56 is (a | b) ^ c for the
      // operands' truth tables 0xF0, 0xCC and 0xAA.
      mark_differences = _mm512_or_si512(
          mark_differences, _mm512_ternarylogic_epi32(text_of[n][r], form.mark_or[r],
                                                      form.mark_expected[r], 0x56));
      const __m512i raw = _mm512_sub_epi8(text_of[n][r], splat<kEveryByte<'0'>>());
      const __m512i source = form.mantissa_source[r];
      digits[r] = _mm512_maskz_shuffle_epi8(
          _mm512_cmpge_epi8_mask(source, spread(first_digit[n], r)), raw, source);
      largest = _mm512_max_epu8(largest, digits[r]);
      if (kExponents && r > 0)
        exponent_digits =
            _mm512_or_si512(exponent_digits, _mm512_shuffle_epi8(raw, form.exponent_source[r]));
    }
    mantissa[n][0] = lane_values(digits[0], digits[1]);
    mantissa[n][1] = lane_values(digits[2], digits[3]);
    exponent_groups[n] = _mm512_setzero_si512();
    if (kExponents) {
      largest = _mm512_max_epu8(largest, exponent_digits);
      exponent_groups[n] = four_digit_groups(exponent_digits);
    }
    // Every byte gathered must be a digit: none of them above 9.
    wrong[n] = _mm512_cmpgt_epu8_mask(largest, nine) |
               _mm512_test_epi8_mask(mark_differences, mark_differences);
  }

  unsigned taken = 0;
  unsigned any_open = 0;
  OpenValues open[N];
  for (int n = 0; n < N; ++n) {
    if ((refused[n] | wrong[n]) != 0) continue;
    taken |= 1u << n;
    any_open |= finish_record<kExponents>(mantissa[n], exponent_groups[n], minus[n],
                                          negative_exponent[n], form.fraction, values[n],
                                          open[n]);
  }
  settle_open_values(any_open, open, values);
  return taken;
}

// A layout's array (RecordLayout), one token to an element, token 15 a
// copy of token 14.
MORVALDE_AVX512_TARGET inline __m512i layout_tokens(const std::int32_t* of) {
  const __m512i copy_last = _mm512_set_epi32(14, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return _mm512_permutexvar_epi32(copy_last, _mm512_load_si512(of));
}

}  // namespace avx512_record_scan_detail

// The form for avx512_read_records_by_form of records of `layout` (as
// learn_record_layout learns it).
[[gnu::always_inline]] MORVALDE_AVX512_TARGET inline void avx512_form_of(
    const RecordLayout& layout, avx512_record_scan_detail::Avx512RecordForm& form) {
  using namespace avx512_record_scan_detail;
  const __m512i x = layout_tokens(layout.exponent_part);  // the exponent part's length
  const __m512i fraction = layout_tokens(layout.fraction_digits);
  const __mmask16 has_point =
      _mm512_test_epi32_mask(layout_tokens(layout.has_point), _mm512_set1_epi32(-1));
  const __m512i exponent_count = layout_tokens(layout.exponent_digits);
  const __mmask16 sign =
      _mm512_test_epi32_mask(layout_tokens(layout.exponent_sign), _mm512_set1_epi32(-1));
  // The point and what follows it, or the exponent part alone.
  const __m512i suffix =
      _mm512_mask_add_epi32(x, has_point, x, _mm512_add_epi32(fraction, _mm512_set1_epi32(1)));
  // Per token, counted from a lane's start, as bytes:
  //  F  16 less the fraction's digits, 0 without a point: the mantissa's
  //     places below it skip the point;
  //  E  15 less the exponent's digits: its digits stand above;
  //  P  the point's place (0xFF: none), M the mark's (16: none), and
  //  S  the exponent sign's place (0: none, unused).
  const __m512i f = _mm512_maskz_sub_epi32(has_point, _mm512_set1_epi32(16), fraction);
  const __m512i e = _mm512_sub_epi32(_mm512_set1_epi32(15), exponent_count);
  const __m512i point_at = _mm512_mask_sub_epi32(
      _mm512_set1_epi32(0xFF), has_point, _mm512_sub_epi32(_mm512_set1_epi32(15), x), fraction);
  const __m512i mark_at = _mm512_sub_epi32(_mm512_set1_epi32(16), x);
  const __m512i sign_at = _mm512_maskz_sub_epi32(sign, _mm512_set1_epi32(17), x);
  // The first digit stands below the suffix, or at the point when digits
  // follow it (".5").
  form.digit_limit =
      _mm512_mask_add_epi32(_mm512_sub_epi32(_mm512_set1_epi32(16), suffix),
                            _mm512_cmpgt_epi32_mask(fraction, _mm512_setzero_si512()),
                            _mm512_sub_epi32(_mm512_set1_epi32(16), suffix), _mm512_set1_epi32(1));
  form.fraction = fraction;
  form.exponent_sign = sign;
  form.exponents = _mm512_test_epi32_mask(x, x) & 0x7FFFu;
  const __m512i lane_first =
      _mm512_set_epi32(112, 96, 80, 64, 48, 32, 16, 0, 112, 96, 80, 64, 48, 32, 16, 0);
  form.sign_places =
      _mm512_or_si512(lane_first, _mm512_slli_epi32(_mm512_add_epi32(lane_first, sign_at), 8));

  const __m512i place = _mm512_set4_epi32(0x0F0E0D0C, 0x0B0A0908, 0x07060504, 0x03020100);
  // In byte k of each doubleword, 12 + k: an exponent's digits stand at
  // places 12 to 15.
  const __m512i exponent_place = _mm512_set1_epi32(0x0F0E0D0C);
  const __m512i ones = _mm512_set1_epi8(-1);
  for (int r = 0; r < 4; ++r) {
    const __m512i xr = spread(x, r);
    const __m512i taken = _mm512_sub_epi8(place, xr);
    form.mantissa_source[r] = _mm512_mask_sub_epi8(
        taken, _mm512_cmpgt_epi8_mask(spread(f, r), place), taken, _mm512_set1_epi8(1));
    // Doubleword r of each lane, its byte k taking place 12 + k when that
    // holds an exponent digit.
    const __mmask64 in_doubleword = (std::uint64_t{0xF} << (4 * r)) * 0x0001000100010001;
    form.exponent_source[r] = _mm512_mask_blend_epi8(
        r > 0 ? in_doubleword & _mm512_cmpgt_epi8_mask(exponent_place, spread(e, r)) : 0,
        _mm512_set1_epi8(static_cast<char>(0x80)), exponent_place);
    const __mmask64 at_point = _mm512_cmpeq_epi8_mask(place, spread(point_at, r));
    const __mmask64 at_mark = _mm512_cmpeq_epi8_mask(place, spread(mark_at, r));
    form.mark_or[r] =
        _mm512_mask_mov_epi8(_mm512_mask_mov_epi8(ones, at_point, _mm512_setzero_si512()), at_mark,
                             _mm512_set1_epi8(0x20));
    form.mark_expected[r] =
        _mm512_mask_mov_epi8(_mm512_mask_mov_epi8(ones, at_point, _mm512_set1_epi8('.')), at_mark,
                             _mm512_set1_epi8('e'));
  }
}

// Learns the form of the record whose tokens' edges are at `edges` (as
// avx512_read_records takes them) into `form`, for avx512_read_records_by_form.  False,
// with `form` unspecified, when learn_record_layout refuses the record.
[[gnu::always_inline]] MORVALDE_AVX512_TARGET inline bool avx512_learn_form(
    const char* text, const std::uint32_t* edges, avx512_record_scan_detail::Avx512RecordForm& form) {
  RecordLayout layout;
  if (!learn_record_layout(text, edges, layout)) return false;
  avx512_form_of(layout, form);
  return true;
}

// Reads the N records whose tokens' edges start at `edges` by `form`: bit
// n of the result set when record n was read, its values stored in
// values[n][0...15) as avx512_read_records stores them.  Each token's 16
// bytes before its end must be readable.
template <int N>
[[gnu::always_inline]] MORVALDE_AVX512_TARGET inline unsigned avx512_read_records_by_form(
    const char* text, const std::uint32_t* edges,
    const avx512_record_scan_detail::Avx512RecordForm& form, std::uint32_t* const (&values)[N]) {
  using namespace avx512_record_scan_detail;
  if (form.exponents == kLastReal) return read_by_form<kLastReal, N>(text, edges, form, values);
  return form.exponents != 0 ? read_by_form<kEveryToken, N>(text, edges, form, values)
                             : read_by_form<0, N>(text, edges, form, values);
}

#endif

}  // namespace morvalde
