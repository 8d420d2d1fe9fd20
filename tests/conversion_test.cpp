// The whole conversion in process: header, passes, which records are
// written, line ends and 0x1A, through every block size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kernel_test.h"
#include "record/result_record.h"
#include "reference_reader.h"
#include "test_support.h"

namespace morvalde::testing {
namespace {

// Each suite runs once per kernel; the conversion must not depend on it.
class Conversion : public EveryKernel {};
MORVALDE_FOR_EVERY_KERNEL(Conversion);

TEST_P(Conversion, WhichRecordsAreWritten) {
  const std::string header = "  id  x  y  z  header line\n";
  check({
      {"empty input", "", ""},
      {"header only, with line feed", header, ""},
      {"header only, without line feed", "header", ""},
      {"worked example", header + kExample + "\n", kExampleEntry},
      {"two records", header + kExample + "\n" + kSecond + "\n",
       kExampleEntry + kSecondEntry},
      {"no white space after the last token", header + kExample + "\n" + kSecond,
       kExampleEntry},
      {"0x1A right after the last token",
       header + kExample + "\n" + kSecond + "\x1A\n", kExampleEntry},
      {"0x1A in the middle ends the input",
       header + kExample + "\n\x1A" + kSecond + "\n", kExampleEntry},
      {"a second record cut short", header + kExample + "\n1 2 3 4 5 6 7\n",
       kExampleEntry},
      {"a record over three lines",
       header + "5 -1 0 12\n1.5 -0.25 2 0 1\n0.5 -3 10 0.125 0.75 100\n", kExampleEntry},
      {"two records on one line", header + kExample + " " + kSecond + "\n",
       kExampleEntry + kSecondEntry},
      {"numbers on the first line never reach the output",
       kSecond + "\n" + kExample + "\n", kExampleEntry},
      {"white space of every kind between tokens",
       header + "5\t-1\v0\f12\r1.5 -0.25 2 0 1 0.5 -3 10 0.125 0.75 100\r\n", kExampleEntry},
  });
}

// Records with one unreadable field, put between good records: the
// spellings that other programs write for infinities, NaNs and overflows,
// Fortran's D exponents, comma decimals and letters after digits.  Many
// begin with a readable number ("1.#INF00" reads as 1.), so they must not
// shift the records after them: each costs exactly its own record, in the
// first, a middle or the last field, whether the record stands on one
// line or on three.
TEST_P(Conversion, UnreadableFieldCostsItsRecordOnly) {
  const std::vector<std::string> unreadable = {
      "1.#INF00", "-1.#INF00", "-1.#IND00", "1.#QNAN0", "1.#SNAN0", "1.#INF", "inf", "-inf",
      "INF", "Infinity", "nan", "NaN", "-nan", "-nan(ind)", "1.0D+05", "-2.5d-3", "1.0Q+05",
      "1,5", "-0,25", "12abc", "5x", "1e5x", "0x1A", "*****", "1.5#", "--3", "+.e", "#N/A"};
  std::vector<std::string> second;
  for (std::size_t at = 0, next; at != std::string::npos; at = next == std::string::npos ? next : next + 1) {
    next = kSecond.find(' ', at);
    second.push_back(kSecond.substr(at, next == std::string::npos ? next : next - at));
  }
  ASSERT_EQ(second.size(), 15u);
  const std::string header = "h\n";
  std::vector<Case> cases;
  for (const std::string& word : unreadable)
    for (const int field : {0, 7, 14})
      for (const bool three_lines : {false, true}) {
        std::string record;
        for (int i = 0; i < 15; ++i) {
          record += i == field ? word : second[i];
          record += i == 14 ? "\n" : three_lines && i % 5 == 4 ? "\n" : " ";
        }
        cases.push_back({word + " in field " + std::to_string(field + 1) +
                             (three_lines ? ", over three lines" : ", on one line"),
                         header + kExample + "\n" + record + kSecond + "\n" + kExample + "\n",
                         kExampleEntry + kSecondEntry + kExampleEntry});
      }
  check(cases);
  check({
      {"the next record glued on with its sign stays good",
       header + kSecond + "+" + kExample + "\n", kSecondEntry + kExampleEntry},
      {"unreadable last field at the end", header + kExample + "\n" + "1 2 3 4 1 2 3 4 5 6 7 8 9 10 x",
       kExampleEntry},
      {"an unreadable field in the last record, which the end cuts short",
       header + kExample + "\n1 2 3 4 1.#INF00 2 3", kExampleEntry},
  });
}

// A header of column names longer than the 1022 characters that the header
// read takes: its rest begins no record, and the records after it read as
// usual.
TEST_P(Conversion, LongTextHeaderCostsOnlyItself) {
  std::vector<Case> cases;
  for (const std::size_t length : {1030, 1100, 2047, 4096, 5000}) {
    std::string header;
    for (int column = 0; header.size() < length; ++column)
      header += (column % 4 == 0 ? "step_" : column % 4 == 1 ? "x" : column % 4 == 2 ? " y" : "  t") +
                std::to_string(column) + " ";
    header.resize(length);
    for (const std::string end : {"\n", "\r\n"})
      cases.push_back({std::to_string(length) + " characters" + (end == "\n" ? "" : ", CR LF"),
                       header + end + kExample + end + kSecond + end,
                       kExampleEntry + kSecondEntry});
  }
  check(cases);
}

TEST_P(Conversion, LineEnds) {
  const std::string lf = "header\n" + kExample + "\n" + kSecond + "\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string lone_cr = "header\n" + kExample + "\r" + kSecond + "\r";
  check({
      {"LF", lf, kExampleEntry + kSecondEntry},
      {"CR LF", crlf, kExampleEntry + kSecondEntry},
      {"lone CR between records, and after the last", lone_cr, kExampleEntry + kSecondEntry},
      // With lone CRs only, the file is one line: the header read takes its
      // first 1022 characters.
      {"lone CR only: everything within the first 1022 characters is header",
       "header\r" + kExample + "\r" + kSecond + "\r", ""},
  });
}

// A UTF-16 file, as Windows PowerShell writes with `>`, converts as the
// same text in ASCII would: its units below 128 are those characters, the
// others characters of no token (here in the header, a units line and a
// number), the header limit counts characters, and the unit 0x001A ends
// the input.
TEST_P(Conversion, Utf16ConvertsAsItsText) {
  const std::string units = "[-] [-] [-] [-] [MPa] [MPa] [MPa] [\xB5m] [\xB5m] [\xB5m] [J]";
  const std::string texts[] = {
      "header\n" + kExample + "\n" + kSecond + "\n",
      "header\r\n" + kExample + "\r\n" + units + "\r\n" + kSecond + "\r\n",
      "h\n" + kExample + "\n1 2 3 4 1 2 \xB5" "3 4 5 6 7 8 9 10 11\n" + kSecond + "\n",
      std::string(1022, 'h') + "\n" + kExample + "\n",
      std::string(1030, 'h') + "1 2 3 4 1 2 3 4 5 6 7 8 9 10 11\n" + kExample + "\n",
      "h\n" + kExample + "\n" + kSecond + "\x1A" + kExample + "\n",
      "h\n" + kExample + "\n" + kSecond,
  };
  std::vector<Case> cases;
  for (const std::string& text : texts) {
    const std::string expected = reference_conversion(text);
    EXPECT_EQ(hex(convert_text(text, InputStream::kDefaultBlockSize, kernel())), hex(expected));
    cases.push_back({"little-endian: " + text.substr(0, 40), utf16_of(text, false), expected});
    cases.push_back({"big-endian: " + text.substr(0, 40), utf16_of(text, true), expected});
  }
  check(cases);
}

TEST_P(Conversion, HeaderLimit) {
  const std::string long_1022(1022, 'h');
  check({
      {"1022 characters and a line feed", long_1022 + "\n" + kExample + "\n", kExampleEntry},
      {"1021 characters and CR LF", std::string(1021, 'h') + "\r\n" + kExample + "\r\n",
       kExampleEntry},
      {"1022 characters and CR LF", long_1022 + "\r\n" + kExample + "\r\n", kExampleEntry},
      // The last 8 characters of a 1030-character line are record data.
      {"8 characters past the limit", long_1022 + "1 2 3 4 " +
           "1 2 3 4 5 6 7 8 9 10 11\n",
       kSecondEntry},
      {"the limit splits a token", long_1022.substr(0, 1021) + "99" + "2 3 4 1 2 3 4 5 6 7 8 9 10 11\n",
       ""},
  });
}

TEST_P(Conversion, RecordsAcrossManyBlocks) {
  std::string text = "header\r\n";
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    text += (i % 2 ? kExample : kSecond) + (i % 3 ? "\r\n" : "\n");
    expected += i % 2 ? kExampleEntry : kSecondEntry;
  }
  check({{"300 records, mixed line ends", text, expected}});
}

// Records of fixed-format columns, as a results program's printf formats
// write them (%6d, %10.6f, %12.5e, %15.7E), whose layout the fast path may
// learn and read by; now and then a record breaks it (a value too wide for
// its column, an exponent of three digits, a field in another format, an
// unreadable field, a record spread over two lines), and now and then a
// column's value lies exactly halfway between two binary32 values: the
// form reads it, and must leave its rounding to the exact conversion.
TEST_P(Conversion, FixedFormatColumnsAndRecordsThatBreakThem) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> fixed(-999.0, 999.0), exponent(-40, 40);
  const auto scaled = [&] { return std::pow(10.0, exponent(random)) * (random() % 2 ? -1 : 1); };
  std::string text = "header\n";
  for (int n = 0; n < 1200; ++n) {
    std::vector<std::string> tokens;
    char token[64];
    // A quarter of the records with some columns written with an
    // exponent, a quarter with the last alone so (as results files are
    // written), a quarter with none, a quarter with every real written so.
    const int style = n / 300;
    for (int i = 0; i < kFieldsPerRecord; ++i) {
      const bool with_exponent = style == 0 ? i >= 10 : style == 1 ? i == 14 : style == 3;
      if (i < 4) std::snprintf(token, sizeof token, "%6d", static_cast<int>(random() % 100000));
      else if (!with_exponent) std::snprintf(token, sizeof token, "%10.6f", fixed(random));
      else if (i < 13) std::snprintf(token, sizeof token, "%12.5e", scaled());
      else std::snprintf(token, sizeof token, "%15.7E", scaled());
      tokens.push_back(token);
    }
    const unsigned change = random() % 40;
    if (change == 0) tokens[14] = "123456.5";
    if (change == 1) tokens[13] = "1.5e+100";
    if (change == 2) tokens[5] = "1.25";
    if (change == 3) tokens[7] = "1.#INF00";
    if (change == 4) tokens[4] = "-1234.567890";
    if (change == 6) tokens[5] = "16777219.000000";  // reads as 16777218
    if (change == 7) tokens[6] = "-16777219.000000";
    for (int i = 0; i < kFieldsPerRecord; ++i) {
      text += tokens[static_cast<std::size_t>(i)];
      text += change == 5 && i == 8 ? '\n' : ' ';
    }
    text += n % 7 ? "\n" : "\r\n";
  }
  const std::string expected = reference_conversion(text);
  EXPECT_GT(expected.size() / kEntrySize, 1000u);
  check({{"fixed-format columns", text, expected}});
}

// Random texts of records whose fields are mostly numbers of every form and
// now and then a fragment that meets another rule (a lone sign or point, an
// unreadable word, 0x1A, a NUL, numbers glued together, long digit runs),
// with white space of every kind and CR LF pairs between them, and now and
// then a long first line: converted by the program and by the simple
// reference reader.
TEST_P(Conversion, AgreesWithReferenceReaderOnRandomTexts) {
  const std::vector<std::string> integers = {"0", "7", "-3", "+8", "4294967303", "-0",
                                             std::string(25, '9')};
  const std::vector<std::string> reals = {
      "0", "7", "42", "-3", "+8", "1.5", "-0.25", ".5", "5.", "2e", "1E+3", "16777219",
      "4294967303", "1e50", "-1e-50", "-0", "3.4028235e38", "7.0064923e-46", "-297.905569",
      "6.2213690E+02", std::string(30, '9'), "0." + std::string(40, '0') + "1",
      "16777219." + std::string(60, '0') + "1"};
  const std::vector<std::string> others = {
      "-", "+", ".", "e", "nan", "x", ",", "*****", "12.5", "1.5.25", "5-3", "2e+",
      std::string(1, '\x1A'), std::string(1, '\0'), "\xFF"};
  const std::vector<std::string> spaces = {" ", " ", " ", "  ", "\t", "\v", "\f", "\r",
                                           "\n", "\r\n", "\n\r", ""};
  std::mt19937_64 random(7);
  std::size_t entries = 0;
  for (int i = 0; i < 300; ++i) {
    std::string text = random() % 6 == 0 ? std::string(1000 + random() % 40, 'h') : "header";
    text += "\n";
    // Every tenth text is long, so that the fast path meets runs of records
    // it takes and runs it leaves to the field reads.
    const int fields = static_cast<int>(i % 10 == 0 ? 3000 : random() % 200);
    for (int j = 0; j < fields; ++j) {
      const bool other = random() % (i % 20 == 0 ? 8 : 40) == 0;
      const auto& numbers = j % 15 < 4 ? integers : reals;
      text += other ? others[random() % others.size()] : numbers[random() % numbers.size()];
      text += spaces[random() % (spaces.size() - (other ? 0 : 1))];
    }
    const std::string expected = reference_conversion(text);
    entries += expected.size() / 60;
    for (std::size_t block : {std::size_t{3}, std::size_t{64}, InputStream::kDefaultBlockSize}) {
      ASSERT_EQ(hex(convert_text(text, block, kernel())), hex(expected))
          << "text " << i << ", block size " << block;
    }
  }
  // The texts must reach the writing of records, not only their dropping.
  EXPECT_GT(entries, 300u);
}

}  // namespace
}  // namespace morvalde::testing
