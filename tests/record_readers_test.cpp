// The readers of whole records of every kernel, on measured tokens: a
// record alone and at every place of a group, and, in the kernels that
// read by forms, a record by the form of the one before it (the tokens a
// form takes and refuses, and random twins of fixed-format records).  What
// a reader takes is what the portable readers of one token read.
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

#include "kernel_test.h"
#include "number/decimal_to_binary32.h"
#include "token_cases.h"
#include "tokens/token_index.h"

namespace morvalde::testing {
namespace {

using RecordValues = std::array<std::uint32_t, kFieldsPerRecord>;

// The readers of whole records of every kernel: one record, a group of
// kRecordGroup at once, and a record by the form of the one before it.
using GroupValues = std::uint32_t[kRecordGroup][kFieldsPerRecord];

// Each suite runs once per kernel, named Readers/.../kernel.
class RecordReader : public EveryKernel {
 protected:
  // A kernel that reads no forms has nothing to test by form.
  bool reads_forms() const { return kernel().read_by_form != nullptr; }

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
    for (int n = 0; n < kRecordGroup; ++n) text += n == which ? record : plain;
    std::vector<std::uint32_t> edges;
    if (!index_text(text, edges, kRecordGroup * kFieldsPerRecord)) return std::nullopt;
    GroupValues values;
    const unsigned taken = kernel().read_group(text.data(), edges.data(), values);
    // The records before the one tried are always taken, and with it those
    // after it.
    const unsigned before = (1u << which) - 1;
    EXPECT_EQ(taken & before, before) << "record " << which << " of a group";
    if (taken >> which & 1) {
      EXPECT_EQ(taken, (1u << kRecordGroup) - 1) << "record " << which << " of a group";
    }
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
    if (!kernel().read_by_form(text.data(), edges.data(), values)) return std::nullopt;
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
    if (kernel().read_record(alone.data(), edges.data(), values)) {
      out.emplace();
      std::copy(std::begin(values), std::end(values), out->begin());
    }
    for (int which = 0; which < kRecordGroup; ++which)
      EXPECT_EQ(in_group(text, which), out) << "alone and record " << which << " of a group";
    return out;
  }
};

INSTANTIATE_TEST_SUITE_P(Readers, RecordReader, ::testing::ValuesIn(every_kernel()),
                         [](const auto& info) { return std::string(info.param->name); });

// The same one token at a time with the portable readers, up to the
// kernel's longest token.
std::optional<RecordValues> portable_record(const Kernel& kernel,
                                            const std::vector<std::string>& tokens) {
  RecordValues out;
  for (int i = 0; i < kFieldsPerRecord; ++i) {
    const std::string& token = tokens[static_cast<std::size_t>(i)];
    if (static_cast<int>(token.size()) > kernel.longest_token) return std::nullopt;
    if (i < 4) {
      const std::optional<std::uint32_t> value = read_integer(kPortableKernel, token);
      if (!value) return std::nullopt;
      out[static_cast<std::size_t>(i)] = *value;
    } else {
      const std::optional<Decimal> d = read_real(kPortableKernel, token);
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
    EXPECT_EQ(read(record), portable_record(kernel(), record)) << record_text(record);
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
    EXPECT_EQ(read(record), portable_record(kernel(), record)) << record_text(record);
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
    const std::optional<RecordValues> expected = portable_record(kernel(), record);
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
  if (!reads_forms()) GTEST_SKIP() << "the " << kernel().name << " kernel reads no forms";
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
        EXPECT_EQ(read, portable_record(kernel(), record)) << c.token;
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
  if (!reads_forms()) GTEST_SKIP() << "the " << kernel().name << " kernel reads no forms";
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
      EXPECT_EQ(read, portable_record(kernel(), record)) << record_text(record);
    }
    taken += read.has_value();
  }
  EXPECT_GT(taken, std::size_t{kRecords / 20});
}

}  // namespace
}  // namespace morvalde::testing
