// The line rule: after a spoiled pass, reading goes on at the first later
// line of exactly fifteen words when it ends within 8192 characters of the
// spoiling character, so that with records one to a line an odd line of
// any width costs only itself.  Through every kernel and block size.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kernel_test.h"
#include "record/entry_layout.h"
#include "reference_reader.h"
#include "test_support.h"

namespace morvalde::testing {
namespace {

// The worked example as a Fortran program writes it with ES12.4.
const std::string kFortran =
    "5 -1 0 12 1.5000E+00 -2.5000E-01 2.0000E+00 0.0000E+00 1.0000E+00 5.0000E-01 "
    "-3.0000E+00 1.0000E+01 1.2500E-01 7.5000E-01 1.0000E+02";

// Lines of units of `words` words.
std::string units(int words) {
  std::string line = "[-]";
  for (int i = 1; i < words; ++i) line += i % 3 ? " [MPa]" : " [J]";
  return line;
}

// A record line with `word` in place of field `field` (counted from 0).
std::string with_field(const std::string& record, int field, const std::string& word) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at <= record.size();) {
    const std::size_t next = std::min(record.find(' ', at), record.size());
    words.push_back(record.substr(at, next - at));
    at = next + 1;
  }
  std::string line;
  for (std::size_t i = 0; i < words.size(); ++i)
    line += (i ? " " : "") + (static_cast<int>(i) == field ? word : words[i]);
  return line;
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// The entry of one intact record line, as the reference reader writes it.
std::string entry_of_text(const std::string& record) {
  return reference_conversion("h\n" + record + "\n");
}

class LineRule : public EveryKernel {};
MORVALDE_FOR_EVERY_KERNEL(LineRule);

// Odd lines between records that stand one to a line: each costs itself
// and nothing else, whatever its number of words, with LF and CR LF.
TEST_P(LineRule, AnOddLineCostsOnlyItself) {
  const std::string before = "step elem node\n" + kExample + "\n" + kSecond + "\n";
  const std::string after = kSecond + "\n" + kExample + "\n";
  const std::string intact = kExampleEntry + kSecondEntry + kSecondEntry + kExampleEntry;
  const std::string comment =
      "# the load was raised from 10 to 12 kN at this step and the solver then took "
      "smaller steps";  // 20 words
  std::vector<std::pair<std::string, std::string>> odd = {
      {"units of 4 words", units(4)},
      {"units of 11 words", units(11)},
      {"units of 12 words", units(12)},
      {"units of 16 words", units(16)},
      {"a repeated header of 12 words",
       "step elem node case sxx syy szz sxy syz szx energy error"},
      {"a repeated header of 15 words",
       "step elem node case s11 s12 s13 s21 s22 s23 s31 s32 s33 energy error"},
      {"a note, then a separator", "note: run 2 restarted from step 40\n----------------"},
      {"a blank line", ""},
      {"END OF RESULTS", "END OF RESULTS"},
      {"a note that begins with a number", "2 runs were joined here"},
      {"a line of junk longer than the reach",
       [] {
         std::string junk;
         while (junk.size() < 20000) junk += "#junk ";
         return junk;
       }()},
  };
  for (const int field : {0, 3, 4, 9, 14})
    odd.push_back({"1.#INF00 in field " + std::to_string(field + 1) + ", then a comment",
                   with_field(kSecond, field, "1.#INF00") + "\n" + comment});
  std::vector<Case> cases;
  for (const auto& [name, line] : odd) {
    cases.push_back({name, before + line + "\n" + after, intact});
    cases.push_back({name + ", CR LF", crlf(before + line + "\n" + after), intact});
  }
  check(cases);
}

// Where an odd line holds numbers that the rules read, the record is
// written with its values as they read them; a record line of fourteen
// numbers is the one layout that shifts, as the next line's first number
// completes it.
TEST_P(LineRule, OddRecordsAreReadAsTheRulesRead) {
  constexpr std::uint32_t k120 = 0xC2F00000;  // -120
  // "1.0000-120" is two numbers, 1 and -120: the record is written with
  // them, and its last number begins a pass that spoils on its point.
  const std::string glued = with_field(kFortran, 8, "1.0000-120");
  const std::string glued_entry = entry_of(
      {5, 0xFFFFFFFF, 0, 12, 0x3FC00000, 0xBE800000, 0x40000000, 0, 0x3F800000, k120,
       0x3F000000, 0xC0400000, 0x41200000, 0x3E000000, 0x3F400000});
  // Fourteen numbers, then the example: the first pass takes the example's
  // 5; the next reads -1 0 12 1, .5 and the rest.
  const std::string fourteen = "1 2 3 4 1 2 3 4 5 6 7 8 9 10";
  const std::string fourteen_entry = entry_of(
      {1, 2, 3, 4, 0x3F800000, 0x40000000, 0x40400000, 0x40800000, 0x40A00000, 0x40C00000,
       0x40E00000, 0x41000000, 0x41100000, 0x41200000, 0x40A00000});
  const std::string rest_entry = entry_of(
      {0xFFFFFFFF, 0, 12, 1, 0x3F000000, 0xBE800000, 0x40000000, 0, 0x3F800000, 0x3F000000,
       0xC0400000, 0x41200000, 0x3E000000, 0x3F400000, 0x42C80000});
  check({
      {"a Fortran value without its E", "h\n" + kFortran + "\n" + glued + "\n" + kFortran + "\n",
       kExampleEntry + glued_entry + kExampleEntry},
      {"a record of fourteen numbers",
       "h\n" + kSecond + "\n" + fourteen + "\n" + kExample + "\n" + kSecond + "\n",
       kSecondEntry + fourteen_entry + rest_entry + kSecondEntry},
  });
}

// The line found must end within 8192 characters after the spoiling one,
// its line feed counted, a CR LF pair as one character: at the bound the
// pass goes on at that line; one character past it, words are counted as
// for records spread over lines, which here shifts the records after it.
// The bound is tried at the start of the input and across the 128 KiB
// read block, in every block size.
TEST_P(LineRule, TheReachIsExactly8192Characters) {
  const std::string records_after = kSecond + "\n" + kExample + "\n" + kSecond + "\n";
  const std::string line_after = kSecond + "\n";
  // With records before it, the spoiling line crosses the first 128 KiB
  // block, or ends just before it, or begins just before it.
  for (const std::size_t prefix_records : {0, 2360, 2400, 2520}) {
    std::string prefix = "h\n";
    for (std::size_t i = 0; i < prefix_records; ++i) prefix += kExample + "\n";
    for (const bool cr_lf : {false, true}) {
      for (const std::size_t distance : {std::size_t{8192}, std::size_t{8193}}) {
        // "x", then white space up to the distance: the rest of its line,
        // its line end and the line of fifteen words with its own.
        const std::size_t pad = distance - 2 - kSecond.size();
        const std::string spoil_line = "x" + std::string(pad / 2, ' ') + "\r" + std::string(pad - pad / 2 - 1, '\t');
        std::string text = prefix + spoil_line + "\n" + records_after;
        if (cr_lf) text = crlf(text);
        const std::string expected = reference_conversion(text);
        const std::string name = std::to_string(distance) + " characters after " +
                                 std::to_string(prefix_records) + " records" +
                                 (cr_lf ? ", CR LF" : "");
        std::string kept;
        for (std::size_t i = 0; i < prefix_records; ++i) kept += kExampleEntry;
        kept += kSecondEntry + kExampleEntry + kSecondEntry;
        if (distance == 8192)
          EXPECT_EQ(hex(expected), hex(kept)) << "reference, " << name;
        else
          EXPECT_NE(hex(expected), hex(kept)) << "reference, " << name;
        if (prefix_records == 0) {
          check({{name, text, expected}});
        } else {
          for (std::size_t block : {std::size_t{64}, InputStream::kDefaultBlockSize})
            EXPECT_EQ(hex(convert_text(text, block, kernel())), hex(expected))
                << name << ", block size " << block;
        }
      }
    }
  }
  // A line of fifteen words at the end of the input, without a line feed:
  // its last character must lie within the reach.  Its pass ends at the end
  // of the input, so it is not written, but it is where reading went on.
  const std::string tail = "x\n" + kSecond;
  check({{"the last line without a line feed", "h\n" + tail, ""}});
}

// Random results files of records one to a line, in several number
// styles, with odd lines of every kind among them: what costs only itself
// must leave every intact record, and everything must agree with the
// reference reader, in whichever layout it shifts.
TEST_P(LineRule, AgreesWithReferenceReaderOnFilesWithOddLines) {
  std::mt19937_64 random(47);
  const auto pick = [&](const std::vector<std::string>& from) {
    return from[random() % from.size()];
  };
  const auto number = [&](int i) {
    char token[40];
    const double value = static_cast<double>(static_cast<std::int64_t>(random() % 200001) - 100000) / 64;
    if (i < 4) std::snprintf(token, sizeof token, "%d", static_cast<int>(random() % 1000));
    else if (i % 3 == 0) std::snprintf(token, sizeof token, "%.4E", value);
    else std::snprintf(token, sizeof token, "%10.6f", value);
    return std::string(token);
  };
  const std::vector<std::string> unreadable = {"1.#INF00", "-1.#IND00", "nan", "*****", "1,5", "1.0D+05"};
  const std::vector<std::string> costing_itself = {
      units(4), units(11), units(16), "step elem node case sxx syy szz sxy syz szx energy error",
      "----------------", "", "END OF RESULTS", "note: restarted", "\t \r"};
  for (int file = 0; file < 40; ++file) {
    // The odd files hold odd lines of every kind, the others only those
    // that cost themselves alone.
    const bool any_kind = file % 2 == 1;
    const std::string end = file % 3 == 0 ? "\r\n" : "\n";
    std::string text = "step elem node" + end, intact;
    for (int line = 0; line < 300; ++line) {
      std::vector<std::string> words;
      for (int i = 0; i < kFieldsPerRecord; ++i) words.push_back(number(i));
      const unsigned kind = random() % 10;
      if (kind == 0) {
        text += pick(costing_itself) + end;
      } else if (kind == 1) {
        words[random() % words.size()] = pick(unreadable);
      } else if (kind == 2 && any_kind) {
        switch (random() % 5) {
          case 0: words.pop_back(); break;                    // fourteen numbers
          case 1: words.push_back(number(5)); break;          // sixteen
          case 2: words[7] = "1.0000-120"; break;             // a Fortran value
          case 3: text += std::string(8100 + random() % 200, 'j') + end; break;
          case 4: text += std::string(random() % 3000, ' ') + "#" + std::string(8000, ' ') + end; break;
        }
      }
      std::string record;
      for (std::size_t i = 0; i < words.size(); ++i) record += (i ? " " : "") + words[i];
      text += record + end;
      if (kind != 1 && !(kind == 2 && any_kind)) intact += entry_of_text(record);
    }
    const std::string expected = reference_conversion(text);
    if (!any_kind) {
      EXPECT_EQ(hex(expected), hex(intact)) << "reference, file " << file;
    }
    for (std::size_t block : {std::size_t{3}, std::size_t{64}, InputStream::kDefaultBlockSize})
      ASSERT_EQ(hex(convert_text(text, block, kernel())), hex(expected))
          << "file " << file << ", block size " << block;
  }
}

}  // namespace
}  // namespace morvalde::testing
