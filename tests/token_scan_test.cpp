// The in-buffer readers of the fast path, portable and vector, on measured
// tokens: what each takes, with which digits and exponent, and what each
// leaves to the field reads.  And the token index on the edges of its
// 64-byte chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "kernels/avx2/avx2_record_form.h"
#include "kernels/avx2/avx2_record_scan.h"
#include "kernels/avx512/avx512_record_form.h"
#include "kernels/avx512/avx512_record_scan.h"
#include "kernels/kernel.h"
#include "kernels/sse42/sse42_token_scan.h"
#include "number/decimal_to_binary32.h"
#include "record/result_record.h"
#include "tokens/token_index.h"
#include "tokens/token_scan.h"

namespace morvalde::testing {
namespace {

struct Decimal {
  bool negative;
  std::uint64_t digits;
  int exponent;
  bool operator==(const Decimal&) const = default;
};

std::ostream& operator<<(std::ostream& out, const std::optional<Decimal>& d) {
  if (!d) return out << "refused";
  return out << (d->negative ? "-" : "+") << d->digits << "e" << d->exponent;
}

// The token followed by white space and the zero padding the input buffer
// keeps after its data.
std::string padded(const std::string& token) { return token + " " + std::string(64, '\0'); }

std::optional<Decimal> portable_real(const std::string& token) {
  const std::string text = padded(token);
  ShortDecimal d;
  if (!scan_real(text.data(), static_cast<int>(token.size()), d)) return std::nullopt;
  return Decimal{d.negative, d.digits, d.exponent};
}

std::optional<Decimal> vector_real(const std::string& token) {
#if defined(MORVALDE_VECTOR_TOKEN_SCAN)
  const std::string text = padded(token);
  ShortDecimal d;
  if (!vector_scan_real(text.data(), static_cast<int>(token.size()), d)) return std::nullopt;
  return Decimal{d.negative, d.digits, d.exponent};
#else
  (void)token;
  return std::nullopt;
#endif
}

std::optional<std::uint32_t> portable_integer(const std::string& token) {
  const std::string text = padded(token);
  std::uint32_t value;
  if (!scan_integer(text.data(), static_cast<int>(token.size()), value)) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> vector_integer(const std::string& token) {
#if defined(MORVALDE_VECTOR_TOKEN_SCAN)
  const std::string text = padded(token);
  std::uint32_t value;
  if (!vector_scan_integer(text.data(), static_cast<int>(token.size()), value))
    return std::nullopt;
  return value;
#else
  (void)token;
  return std::nullopt;
#endif
}

// The vector readers take tokens of up to 16 characters, and there give
// what the portable ones give.
bool vector_applies(const std::string& token) {
#if defined(MORVALDE_VECTOR_TOKEN_SCAN)
  return sse42_runs_here() && token.size() <= 16;
#else
  (void)token;
  return false;
#endif
}

// Real tokens and what the in-buffer readers make of them.
std::vector<std::pair<std::string, std::optional<Decimal>>> real_cases() {
  const std::optional<Decimal> refused;
  return {
      {"0", Decimal{false, 0, 0}},
      {"-297.905569", Decimal{true, 297905569, -6}},
      {"+1.5E+05", Decimal{false, 15, 4}},
      {"-1.0862369E-06", Decimal{true, 10862369, -13}},
      {"5567325.9634", Decimal{false, 55673259634, -4}},
      {".5", Decimal{false, 5, -1}},
      {"5.", Decimal{false, 5, 0}},
      {"-.5e-1", Decimal{true, 5, -2}},
      {"000.000100", Decimal{false, 100, -6}},
      {"1e1234", Decimal{false, 1, 1234}},
      {"1234567890123456", Decimal{false, 1234567890123456, 0}},  // 16 characters
      {"123456789012345.6", Decimal{false, 1234567890123456, -1}},
      {"1234567890.123456789", Decimal{false, 1234567890123456789, -9}},
      {"-9999999999999999.999", Decimal{true, 9999999999999999999u, -3}},
      // More than 16 digits in a part, 19 in all, or four in the exponent.
      {"12345678901234567", refused},
      {"0.12345678901234567", refused},
      {"1234567890.1234567890", refused},
      {"1e12345", refused},
      // Not of the token form, or only part of it: the field reads decide.
      {"-", refused}, {".", refused}, {"-.", refused}, {"+e5", refused},
      {"e5", refused}, {"1e", refused}, {"1e+", refused}, {"1.2.3", refused},
      {"1.5x", refused}, {"1-2", refused}, {"--1", refused}, {"1e5.0", refused},
      {"1e5e3", refused}, {"nan", refused}, {"1,5", refused}, {"\xd9\xa1", refused},
      // Signs past the first byte anywhere but right after the mark.
      {"1e5-", refused}, {"1e+5-", refused}, {"1-5e3", refused}, {"1e-+5", refused},
      {"-1e5+3", refused}, {"1.-5", refused},
      {std::string("1\0" "2", 3), refused},
      {"1234567890123456789012345678901234", refused},  // 32 characters or more
      // RecordValues the fast conversion leaves to the exact one, or that read as
      // a zero or an infinity.
      {"16777219", Decimal{false, 16777219, 0}},  // a tie, the even neighbour above
      {"-0.0", Decimal{true, 0, -1}},
      {"1e-46", Decimal{false, 1, -46}},
      {"-1e39", Decimal{true, 1, 39}},
      {"1.17549435e-38", Decimal{false, 117549435, -46}},  // near the least normal
      {"1e-9999", Decimal{false, 1, -9999}},
  };
}

TEST(InBufferReaders, RealTokens) {
  for (const auto& [token, expected] : real_cases()) {
    EXPECT_EQ(portable_real(token), expected) << "token \"" << token << "\"";
    if (vector_applies(token)) {
      EXPECT_EQ(vector_real(token), expected) << "vector, token \"" << token << "\"";
    }
  }
}

// Integer tokens and what the in-buffer readers make of them.
std::vector<std::pair<std::string, std::optional<std::uint32_t>>> integer_cases() {
  const std::optional<std::uint32_t> refused;
  return {
      {"13388", 13388u},
      {"-2", 0xFFFFFFFEu},
      {"+7", 7u},
      {"4294967296", 0u},                          // modulo 2^32
      {"1234567890123456", 0x3C8ABAC0u},          // 16 digits, modulo 2^32
      {"-0000000000000001", 0xFFFFFFFFu},          // 16 digits after the sign
      {"12345678901234567", refused},              // 17 digits
      {"12.5", refused}, {"-", refused}, {"+-1", refused}, {"1e5", refused},
      {"x1", refused},
  };
}

TEST(InBufferReaders, IntegerTokens) {
  for (const auto& [token, expected] : integer_cases()) {
    EXPECT_EQ(portable_integer(token), expected) << "token \"" << token << "\"";
    if (vector_applies(token)) {
      EXPECT_EQ(vector_integer(token), expected) << "vector, token \"" << token << "\"";
    }
  }
}

using RecordValues = std::array<std::uint32_t, kFieldsPerRecord>;

// The readers of whole records, each behind its processor check: one
// record, and a group of three at once, as the kernels read their groups.
constexpr int kGroup = 3;
using GroupValues = std::uint32_t[kGroup][kFieldsPerRecord];

struct RecordReaderKind {
  const char* name;
  bool (*runs_here)();
  bool (*read)(const char* text, const std::uint32_t* edges,
               std::uint32_t (&values)[kFieldsPerRecord]);
  unsigned (*read_group)(const char* text, const std::uint32_t* edges, GroupValues& values);
  // Learns the form of the record at `edges` and reads the next one by it.
  bool (*read_by_form)(const char* text, const std::uint32_t* edges,
                       std::uint32_t (&values)[kFieldsPerRecord]);
};

#if defined(MORVALDE_WIDE_RECORD_SCAN)
MORVALDE_WIDE_TARGET bool read_avx512(const char* text, const std::uint32_t* edges,
                                      std::uint32_t (&values)[kFieldsPerRecord]) {
  return wide_read_record(text, edges, values);
}

MORVALDE_WIDE_TARGET unsigned read_avx512_group(const char* text, const std::uint32_t* edges,
                                                GroupValues& values) {
  std::uint32_t* const group[kGroup] = {values[0], values[1], values[2]};
  return wide_read_records<kGroup>(text, edges, group);
}

MORVALDE_WIDE_TARGET bool read_avx512_by_form(const char* text, const std::uint32_t* edges,
                                              std::uint32_t (&values)[kFieldsPerRecord]) {
  wide_record_scan_detail::WideRecordForm form;
  std::uint32_t* const out[1] = {values};
  return wide_learn_form(text, edges, form) &&
         wide_read_by_form<1>(text, edges + 2 * kFieldsPerRecord, form, out) != 0;
}
#endif

#if defined(MORVALDE_AVX2_RECORD_SCAN)
MORVALDE_AVX2_TARGET bool read_avx2(const char* text, const std::uint32_t* edges,
                                    std::uint32_t (&values)[kFieldsPerRecord]) {
  return avx2_read_record(text, edges, values);
}

MORVALDE_AVX2_TARGET unsigned read_avx2_group(const char* text, const std::uint32_t* edges,
                                              GroupValues& values) {
  std::uint32_t stored[kGroup][avx2_record_scan_detail::kValuesStored];
  std::uint32_t* const group[kGroup] = {stored[0], stored[1], stored[2]};
  const unsigned taken = avx2_read_records<kGroup>(text, edges, group);
  for (int n = 0; n < kGroup; ++n) std::copy_n(stored[n], kFieldsPerRecord, values[n]);
  return taken;
}

MORVALDE_AVX2_TARGET bool read_avx2_by_form(const char* text, const std::uint32_t* edges,
                                            std::uint32_t (&values)[kFieldsPerRecord]) {
  avx2_record_scan_detail::RecordForm form;
  std::uint32_t stored[avx2_record_scan_detail::kValuesStored];
  if (!avx2_learn_form(text, edges, form) ||
      !avx2_read_by_form(text, edges + 2 * kFieldsPerRecord, form, stored))
    return false;
  std::copy_n(stored, kFieldsPerRecord, values);
  return true;
}
#endif

void PrintTo(const RecordReaderKind& reader, std::ostream* out) { *out << reader.name; }

std::vector<RecordReaderKind> record_readers() {
  return {
#if defined(MORVALDE_WIDE_RECORD_SCAN)
      {"avx512", avx512_runs_here, read_avx512, read_avx512_group, read_avx512_by_form},
#endif
#if defined(MORVALDE_AVX2_RECORD_SCAN)
      {"avx2", avx2_runs_here, read_avx2, read_avx2_group, read_avx2_by_form},
#endif
  };
}

// Each suite runs once per reader of whole records.
class RecordReader : public ::testing::TestWithParam<RecordReaderKind> {
 protected:
  void SetUp() override {
    if (!GetParam().runs_here())
      GTEST_SKIP() << "this processor lacks the instructions of the " << GetParam().name
                   << " record reader";
  }

  // The text padded to whole 64-byte chunks, and the padding after the
  // input buffer's data; false unless it holds `tokens` tokens.
  static bool index_text(std::string& text, std::vector<std::uint32_t>& edges,
                         std::size_t tokens) {
    const std::size_t size = (text.size() + 63) / 64 * 64;
    text.append(size - text.size(), ' ');
    text.append(128, '\0');
    edges.assign(token_index_room(size), 0);
    return index_tokens(text.data(), size, edges.data()) == tokens;
  }

  // The record `text` as record `which` of a group, the others plain,
  // through the group reader: its values, if taken.
  std::optional<RecordValues> in_group(const std::string& record, int which) const {
    const std::string plain = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 ";
    std::string text;
    for (int n = 0; n < kGroup; ++n) text += n == which ? record : plain;
    std::vector<std::uint32_t> edges;
    if (!index_text(text, edges, kGroup * kFieldsPerRecord)) return std::nullopt;
    GroupValues values;
    const unsigned taken = GetParam().read_group(text.data(), edges.data(), values);
    // The plain records are always taken.
    EXPECT_EQ(taken | 1u << which, (1u << kGroup) - 1) << "record " << which << " of a group";
    if (!(taken >> which & 1)) return std::nullopt;
    RecordValues out;
    std::copy(std::begin(values[which]), std::end(values[which]), out.begin());
    return out;
  }

  // The record `tokens` read by the form learnt from `learnt`, the record
  // before it; nullopt when the form leaves it to the general reader.
  std::optional<RecordValues> by_form(const std::vector<std::string>& learnt,
                                      const std::vector<std::string>& tokens) const {
    std::string text;
    for (const std::string& token : learnt) text += token + " ";
    text += "\n";
    for (const std::string& token : tokens) text += token + " ";
    std::vector<std::uint32_t> edges;
    if (!index_text(text, edges, 2 * kFieldsPerRecord)) return std::nullopt;
    std::uint32_t values[kFieldsPerRecord];
    if (!GetParam().read_by_form(text.data(), edges.data(), values)) return std::nullopt;
    RecordValues out;
    std::copy(std::begin(values), std::end(values), out.begin());
    return out;
  }

  // A record's fifteen tokens through the reader alone and at each place
  // of a group of plain records, which must all agree.
  std::optional<RecordValues> read(const std::vector<std::string>& tokens) const {
    std::string text;
    for (const std::string& token : tokens) text += token + " ";
    std::vector<std::uint32_t> edges;
    std::string alone = text;
    if (!index_text(alone, edges, kFieldsPerRecord)) return std::nullopt;
    std::uint32_t values[kFieldsPerRecord];
    std::optional<RecordValues> out;
    if (GetParam().read(alone.data(), edges.data(), values)) {
      out.emplace();
      std::copy(std::begin(values), std::end(values), out->begin());
    }
    for (int which = 0; which < kGroup; ++which)
      EXPECT_EQ(in_group(text, which), out) << "alone and record " << which << " of a group";
    return out;
  }
};

INSTANTIATE_TEST_SUITE_P(Readers, RecordReader, ::testing::ValuesIn(record_readers()),
                         [](const auto& info) { return std::string(info.param.name); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RecordReader);

// The same one token at a time with the portable readers.
std::optional<RecordValues> portable_record(const std::vector<std::string>& tokens) {
  RecordValues out;
  for (int i = 0; i < kFieldsPerRecord; ++i) {
    const std::string& token = tokens[static_cast<std::size_t>(i)];
    if (token.size() > 16) return std::nullopt;  // the record reader's limit
    if (i < 4) {
      const std::optional<std::uint32_t> value = portable_integer(token);
      if (!value) return std::nullopt;
      out[static_cast<std::size_t>(i)] = *value;
    } else {
      const std::optional<Decimal> d = portable_real(token);
      if (!d) return std::nullopt;
      out[static_cast<std::size_t>(i)] = short_decimal_to_binary32(d->negative, d->digits, d->exponent);
    }
  }
  return out;
}

std::string record_text(const std::vector<std::string>& tokens) {
  std::string text;
  for (const std::string& token : tokens) text.append("\"").append(token).append("\" ");
  return text;
}

// Each token of the tables in every place of its kind in a record (every
// lane of the reader's registers), and each real in all eleven places at
// once: the record reader takes the record exactly when the portable
// readers take every token, with the same values.
TEST_P(RecordReader, AgreesWithPortableReadersOnTheTables) {
  std::vector<std::vector<std::string>> records;
  const std::vector<std::string> plain = {"13388", "-2", "+7", "0",     "1.5",  "-297.905569",
                                          "2e3",   "-4.5E-06", ".25", "7",    "-0.001",
                                          "1e1",   "3.",   "+8.75", "99999.9"};
  for (const auto& [token, expected] : integer_cases())
    for (std::size_t place = 0; place < 4; ++place) {
      records.push_back(plain);
      records.back()[place] = token;
    }
  for (const auto& [token, expected] : real_cases()) {
    for (std::size_t place = 4; place < kFieldsPerRecord; ++place) {
      records.push_back(plain);
      records.back()[place] = token;
    }
    records.push_back(plain);
    std::fill(records.back().begin() + 4, records.back().end(), token);
  }
  for (const std::vector<std::string>& record : records)
    EXPECT_EQ(read(record), portable_record(record)) << record_text(record);
}

// Reals of 16 characters next to binary32 midpoints, where only the exact
// conversion can tell which way they round: the midpoints of values from
// 2^-20 to 2^25 in fixed notation (from 2^23 up exact ties), rounded to
// what fits and nudged a unit of the last digit either way.  Their
// exponents, -14 to -7, take the inexact coarse power of ten 10^-16 with
// fine ones from 10^2 to 10^9.
TEST_P(RecordReader, AgreesWithPortableReadersNextToMidpoints) {
  std::mt19937_64 random(11);
  std::uniform_int_distribution<std::uint32_t> patterns(0x35800000u, 0x4C000000u);  // 2^-20, 2^25
  const std::vector<std::string> plain = {"1", "2", "3", "4", "5", "6", "7", "8",
                                          "9", "10", "11", "12", "13", "14", "15"};
  for (int n = 0; n < 3000; ++n) {
    std::vector<std::string> record = plain;
    for (std::size_t place = 4; place < kFieldsPerRecord; ++place) {
      const std::uint32_t pattern = patterns(random);
      const double low = std::bit_cast<float>(pattern);
      const double midpoint = (low + std::bit_cast<float>(pattern + 1)) / 2;  // exact
      char text[64];
      const int whole = std::snprintf(text, sizeof text, "%.0f", std::floor(midpoint));
      const int fraction = std::max(0, 16 - whole - 1);
      const double nudge = static_cast<double>(place % 3) - 1;  // -1, 0, +1 units
      std::snprintf(text, sizeof text, "%.*f", fraction,
                    midpoint + nudge * std::pow(10.0, -fraction));
      record[place] = text;
    }
    EXPECT_EQ(read(record), portable_record(record)) << record_text(record);
  }
}

// Random records of tokens near the readers' limits: lengths 15 to 17,
// signs, points, exponents of 0 to 5 digits, stray characters.
TEST_P(RecordReader, AgreesWithPortableReadersOnRandomRecords) {
  std::mt19937_64 random(7);
  const std::string alphabet = "0123456789012345678901234567890123456789..--++eE x";
  const auto pick = [&](const std::string& from) { return from[random() % from.size()]; };
  const auto digits = [&](std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += static_cast<char>('0' + random() % 10);
    return out;
  };
  std::size_t taken = 0;
  for (int n = 0; n < 20000; ++n) {
    std::vector<std::string> record;
    for (int i = 0; i < kFieldsPerRecord; ++i) {
      std::string token;
      if (random() % 300 == 0) {  // any characters of the token alphabet
        for (std::size_t k = 1 + random() % 17; k > 0; --k) {
          const char c = pick(alphabet);
          if (c != ' ') token += c;
        }
        if (token.empty()) token.push_back('0');
      } else if (i < 4) {  // an integer, at times too long
        if (random() % 4 == 0) token += pick("+-");
        token += digits(1 + random() % (random() % 50 == 0 ? 17 : 9));
      } else {  // a real: sign, digits, point, digits, exponent
        if (random() % 3 == 0) token += pick("+-");
        token += digits(random() % 8);
        if (random() % 4 != 0) token += '.';
        token += digits(random() % 9);
        if (token.empty() || token == "." || token == "-" || token == "+") token += '5';
        if (random() % 2) {
          token += pick("eE");
          if (random() % 3) token += pick("+-");
          token += digits(random() % 60 == 0 ? 5 * (random() % 2) : 1 + random() % 4);
        }
      }
      record.push_back(token);
    }
    const std::optional<RecordValues> expected = portable_record(record);
    EXPECT_EQ(read(record), expected) << record_text(record);
    taken += expected.has_value();
  }
  EXPECT_GT(taken, 100u);  // the records taken are not a handful
}

// Where the reader learns forms: tokens read by the form of a record whose
// tokens, in every place, have another layout or the same one.  A token
// with the form's point, mark and exponent sign where the form has them is
// read by it, whatever its digits and leading sign; any other is left to
// the general reader.
TEST_P(RecordReader, ByFormTakesTheFormsTokensOnly) {
  struct Case {
    std::string learnt, token;
    bool by_form;
  };
  const std::vector<Case> reals = {
      // The form's layout, whatever the digits before the point and the signs.
      {"1.5", "-27.5", true},
      {"1.5", ".5", true},
      {"1.5", "-.5", true},
      {"-297.905569", "0.000001", true},
      {"2.5e+03", "-7.0E-12", true},
      {"1.25E-07", "+9999999.99e+99", true},
      {"42", "-7", true},
      {"5.", "17.", true},
      {"5e3", "-1E7", true},
      {"1.5", "12345678901234.5", true},
      // No digit, another layout, a stray character, or too long.
      {"5.", ".", false},
      {"5.", "-.", false},
      {"5", "-", false},
      {"5e3", "e3", false},
      {"5e3", "-e3", false},
      {"1.5", "1", false},
      {"1.25", "12.5", false},
      {"1.5", "-1.25", false},
      {"1.5", "1.5.5", false},
      {"1.5", "1.5e2", false},
      {"2.5e+03", "2.5e03", false},
      {"2.5e03", "2.5e+3", false},
      {"2.5e+03", "2.5e+3", false},
      {"2.5e+03", "2.5x+03", false},
      {"2.5e+03", "2.5e103", false},
      {"1.5", "1-2.5", false},
      {"1.5", "+-1.5", false},
      {"1.5", "123456789012345.6", false},
  };
  const std::vector<Case> integers = {{"7", "-12", true},  {"7", "+4294967303", true},
                                      {"7", "-", false},   {"7", "1.5", false},
                                      {"7", "2e3", false}, {"-7", "+", false}};
  const std::vector<std::string> plain = {"1", "2", "3", "4", "5", "6", "7", "8",
                                          "9", "10", "11", "12", "13", "14", "15"};
  const auto check = [&](const Case& c, std::size_t first, std::size_t last) {
    for (std::size_t place = first; place < last; ++place) {
      std::vector<std::string> learnt = plain, record = plain;
      learnt[place] = c.learnt;
      record[place] = c.token;
      const std::optional<RecordValues> read = by_form(learnt, record);
      EXPECT_EQ(read.has_value(), c.by_form)
          << "\"" << c.token << "\" by the form of \"" << c.learnt << "\" in place " << place;
      if (read) {
        EXPECT_EQ(read, portable_record(record)) << c.token;
      }
    }
  };
  for (const Case& c : reals) check(c, 4, kFieldsPerRecord);
  for (const Case& c : integers) check(c, 0, 4);
}

// Random records of fixed-format columns (sign, digits, point, digits, an
// exponent of one to three digits with or without a sign), each read by
// the form of a twin: the same tokens with every digit drawn anew and now
// and then a sign or a leading digit added or dropped, or one character
// changed.  What the form takes is what the portable readers read, and it
// takes most of them.
TEST_P(RecordReader, ByFormAgreesWithPortableReadersOnRandomTwins) {
  std::mt19937_64 random(5);
  const auto digits = [&](std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += static_cast<char>('0' + random() % 10);
    return out;
  };
  // The chance of an exponent in a real: none, every one, one in three, or
  // the last real's alone (-1: as results files are written), by turns
  // from record to record, so that every kind of form is read.
  int exponent_in = 3;
  const auto token = [&](int i) {
    const bool real = i >= 4;
    std::string t;
    if (random() % 2) t += random() % 3 ? '-' : '+';
    t += digits(real ? random() % 7 : 1 + random() % 9);
    if (real) {
      if (random() % 5) t += '.' + digits(random() % 9);
      if (t == "." || t == "-" || t == "+" || t == "-." || t == "+." || t.empty()) t += '5';
      const bool exponent = exponent_in < 0 ? i == kFieldsPerRecord - 1
                                            : exponent_in != 0 && random() % exponent_in == 0;
      if (exponent) {
        t += random() % 2 ? 'e' : 'E';
        if (random() % 4) t += random() % 2 ? '-' : '+';
        t += digits(1 + random() % 3);
      }
    }
    return t;
  };
  const std::string strays = "0123456789.-+eEx";
  const auto twin = [&](std::string t) {
    for (char& c : t)
      if (c >= '0' && c <= '9') c = static_cast<char>('0' + random() % 10);
    switch (random() % 12) {
      case 0:  // a leading sign added, dropped or changed
        if (t[0] == '-' || t[0] == '+')
          t = random() % 2 ? t.substr(1) : (t[0] == '-' ? "+" : "-") + t.substr(1);
        else
          t = (random() % 2 ? "-" : "+") + t;
        break;
      case 1:  // a leading digit added or dropped
        if (random() % 2 && t.size() > 1 && t[0] >= '0' && t[0] <= '9') t = t.substr(1);
        else t = digits(1) + t;
        break;
      case 2:  // any one character changed
        t[random() % t.size()] = strays[random() % strays.size()];
        break;
      default:
        break;
    }
    return t;
  };
  std::size_t taken = 0;
  constexpr int kRecords = 20000;
  for (int n = 0; n < kRecords; ++n) {
    exponent_in = std::array{0, 1, 3, -1}[n % 4];
    std::vector<std::string> learnt, record;
    for (int i = 0; i < kFieldsPerRecord; ++i) {
      learnt.push_back(token(i));
      record.push_back(twin(learnt.back()));
    }
    const std::optional<RecordValues> read = by_form(learnt, record);
    if (read) {
      EXPECT_EQ(read, portable_record(record)) << record_text(record);
    }
    taken += read.has_value();
  }
  EXPECT_GT(taken, std::size_t{kRecords / 20});
}

#if defined(MORVALDE_WIDE_RECORD_SCAN)
MORVALDE_WIDE_TARGET std::size_t index_wide(const char* p, std::size_t size, std::uint32_t* edges,
                                            bool& end_of_text) {
  return wide_index_tokens(p, size, edges, end_of_text);
}
#endif
#if defined(MORVALDE_AVX2_RECORD_SCAN)
MORVALDE_AVX2_TARGET std::size_t index_avx2(const char* p, std::size_t size, std::uint32_t* edges,
                                            bool& end_of_text) {
  return avx2_index_tokens(p, size, edges, end_of_text);
}
#endif

// Tokens and runs of white space of every length across the edges of the
// 64-byte chunks, and chunks of up to 64 token edges, against a plain scan,
// through every index the processor runs; a token that runs to the end of
// the text is not counted.  The vector indexes also tell whether the text
// holds a 0x1A, put at a place that moves from text to text (among a
// token's bytes, for the index, as any byte but white space).
TEST(TokenIndex, AgreesWithPlainScan) {
  for (std::size_t texts = 0; texts < 140; ++texts) {
    const std::size_t first_gap = texts / 2;
    const bool with_end_of_text = texts % 2 == 1;
    std::string text(first_gap, ' ');
    for (int i = 0; text.size() < 256; ++i) {
      text += std::string(static_cast<std::size_t>(i % 7 + 1), 'x');
      text += i % 3 == 0 ? "\r\n" : (i % 5 == 0 ? std::string(65, '\t') : " ");
    }
    while (text.size() < 512) text += first_gap % 2 ? "1 " : "\v2";
    text.resize(512);
    if (with_end_of_text) text[first_gap * 37 % 512] = '\x1A';
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
    for (std::uint32_t i = 0; i < 512;) {
      if (text[i] == ' ' || (text[i] >= 9 && text[i] <= 13)) {
        ++i;
        continue;
      }
      std::uint32_t end = i;
      while (end < 512 && !(text[end] == ' ' || (text[end] >= 9 && text[end] <= 13))) ++end;
      if (end < 512) expected.push_back({i, end});
      i = end;
    }
    std::vector<std::uint32_t> edges(token_index_room(512));
    const auto clear = [&] { std::fill(edges.begin(), edges.end(), 0xFFFFFFFF); };
    const auto check = [&](std::size_t count, const char* index) {
      ASSERT_EQ(count, expected.size()) << index << ", first gap " << first_gap;
      for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(std::make_pair(edges[2 * i], edges[2 * i + 1]), expected[i])
            << index << ", token " << i;
    };
    clear();
    check(index_tokens(text.data(), 512, edges.data()), "portable");
#if defined(MORVALDE_WIDE_RECORD_SCAN)
    if (avx512_runs_here()) {
      clear();
      bool end_of_text = false;
      check(index_wide(text.data(), 512, edges.data(), end_of_text), "avx512");
      EXPECT_EQ(end_of_text, with_end_of_text) << "avx512, first gap " << first_gap;
    }
#endif
#if defined(MORVALDE_AVX2_RECORD_SCAN)
    if (avx2_runs_here()) {
      clear();
      bool end_of_text = false;
      check(index_avx2(text.data(), 512, edges.data(), end_of_text), "avx2");
      EXPECT_EQ(end_of_text, with_end_of_text) << "avx2, first gap " << first_gap;
    }
#endif
  }
}

#if defined(MORVALDE_AVX2_RECORD_SCAN)
// Four values through the AVX2 reader's conversion to double, from their
// halves of eight digits as its digit stage makes them.
MORVALDE_AVX2_TARGET void avx2_to_double(const std::uint64_t (&w)[4], double (&out)[4]) {
  alignas(32) std::uint32_t halves[8];
  for (int i = 0; i < 4; ++i) {
    halves[2 * i] = static_cast<std::uint32_t>(w[i] / 100000000);
    halves[2 * i + 1] = static_cast<std::uint32_t>(w[i] % 100000000);
  }
  _mm256_storeu_pd(out, avx2_record_scan_detail::to_double(
                            _mm256_load_si256(reinterpret_cast<const __m256i*>(halves))));
}

// The AVX2 reader makes the double of a mantissa below 10^16 from its two
// halves: it must be the mantissa rounded once, to nearest, ties to even,
// as the scalar conversion has it.  From 2^53 up not every integer is a
// double; the cases are the edges of the binades and ties there, and
// random values of every size.
TEST(Avx2ToDouble, RoundsTheMantissaOnce) {
  if (!avx2_runs_here()) GTEST_SKIP() << "this processor lacks the instructions of the avx2 kernel";
  std::vector<std::uint64_t> cases = {0, 1, 99999999, 100000000, 9999999999999999};
  for (const std::uint64_t power : {std::uint64_t{1} << 52, std::uint64_t{1} << 53})
    for (std::uint64_t k = 0; k < 8; ++k) cases.insert(cases.end(), {power - k, power + k});
  std::mt19937_64 random(5);
  for (int n = 0; n < 100000; ++n) {
    const std::uint64_t top = n % 2 ? 10000000000000000u : std::uint64_t{1} << (n % 54);
    cases.push_back(random() % top);
  }
  for (std::size_t i = 0; i + 4 <= cases.size(); i += 4) {
    const std::uint64_t w[4] = {cases[i], cases[i + 1], cases[i + 2], cases[i + 3]};
    double out[4];
    avx2_to_double(w, out);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(out[j], static_cast<double>(w[j])) << w[j];
  }
}
#endif

}  // namespace
}  // namespace morvalde::testing
