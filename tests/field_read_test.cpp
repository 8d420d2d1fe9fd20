// Field reads: token forms, results, what is left for the next read, and the
// end-of-input indicator, through every block size.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "record/result_record.h"
#include "test_support.h"

namespace morvalde::testing {
namespace {

// One field read: its result, the field's pattern afterwards (unchanged by
// results 0 and -1) and whether the indicator is set after it.
struct Step {
  int result;
  std::uint32_t value;
  bool end;
  bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Step& s) {
  return out << "{" << s.result << ", " << std::hex << s.value << std::dec
             << ", " << (s.end ? "end" : "not end") << "}";
}

struct FieldCase {
  std::string text;
  std::vector<Step> steps;
};

// Untouched fields hold this pattern.
constexpr std::uint32_t kKept = 0x77777777;

template <typename Field>
std::vector<Step> run_reads(const std::string& text, std::size_t reads,
                            std::size_t block_size) {
  std::FILE* file = file_holding(text);
  std::vector<Step> steps;
  {
    InputStream input(file, block_size);
    ResultTextReader reader(input);
    Field field = std::bit_cast<Field>(kKept);
    for (std::size_t i = 0; i < reads; ++i) {
      const int result = reader.read_field(field);
      steps.push_back({result, std::bit_cast<std::uint32_t>(field), reader.end_of_input()});
    }
  }
  std::fclose(file);
  return steps;
}

template <typename Field>
void check_cases(const std::vector<FieldCase>& cases) {
  for (const auto& c : cases) {
    for (std::size_t block : kBlockSizes) {
      EXPECT_EQ(run_reads<Field>(c.text, c.steps.size(), block), c.steps)
          << "text \"" << c.text << "\", block size " << block;
    }
  }
}

constexpr std::uint32_t i32(std::int32_t v) { return static_cast<std::uint32_t>(v); }

TEST(IntegerFieldRead, Forms) {
  check_cases<std::int32_t>({
      {"+7 -0 12", {{1, 7, false}, {1, 0, false}, {1, 12, true}}},
      {"12 ", {{1, 12, false}, {-1, 12, true}}},
      {"5-3\n", {{1, 5, false}, {1, i32(-3), false}, {-1, i32(-3), true}}},
      {" \t\v\f\r\n8\r", {{1, 8, false}, {-1, 8, true}}},
      // Digits wrap modulo 2^32; the sign comes last.
      {"4294967303 99999999999999999999\n", {{1, 7, false}, {1, 1661992959, false}}},
      {"-2147483648 2147483648 -4294967295\n",
       {{1, 0x80000000, false}, {1, 0x80000000, false}, {1, 1, false}}},
      // 12.5 in an integer field: 12, and the .5 begins no integer.
      {"12.5 9\n", {{1, 12, false}, {0, 12, false}, {1, 9, false}}},
      {"12.5", {{1, 12, false}, {0, 12, true}}},
  });
}

TEST(IntegerFieldRead, NoTokenAndEndOfInput) {
  check_cases<std::int32_t>({
      {"", {{-1, kKept, true}}},
      {"   \n", {{-1, kKept, true}}},
      {"-", {{-1, kKept, true}}},
      {"+\n5\n", {{0, kKept, false}, {1, 5, false}}},
      {"x 7\n", {{0, kKept, false}, {1, 7, false}, {-1, 7, true}}},
      {"+-5 6\n", {{0, kKept, false}, {1, 6, false}}},
      {"abc", {{0, kKept, true}, {-1, kKept, true}}},
      // 0x1A ends the input: the token before it ran to the end.
      {std::string("7\x1A 8\n"), {{1, 7, true}, {-1, 7, true}}},
      {std::string("\x1A" "7\n"), {{-1, kKept, true}}},
  });
}

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(RealFieldRead, Forms) {
  check_cases<float>({
      {"1.5.25\n", {{1, f32(1.5f), false}, {1, f32(0.25f), false}}},
      {"5. .5 -.5e1 +5E-1\n",
       {{1, f32(5), false}, {1, f32(0.5f), false}, {1, f32(-5), false}, {1, f32(0.5f), false}}},
      // An e after a digit is always taken, and a sign after it.
      {"2e 3\n", {{1, f32(2), false}, {1, f32(3), false}}},
      {"2e+x 4\n", {{1, f32(2), false}, {0, f32(2), false}, {1, f32(4), false}}},
      {"2e", {{1, f32(2), true}}},
      {"1e5.5\n", {{1, f32(1e5f), false}, {1, f32(0.5f), false}}},
      {"1e50 -1e50 1e-50 -1e-50 -0\n",
       {{1, 0x7F800000, false}, {1, 0xFF800000, false}, {1, 0, false},
        {1, 0x80000000, false}, {1, 0x80000000, false}}},
      {"16777219\n", {{1, 0x4B800001, false}}},
      {"0x1A 1\n", {{1, 0, false}, {0, 0, false}, {1, f32(1), false}}},
      {"1,5 2\n", {{1, f32(1), false}, {0, f32(1), false}, {1, f32(2), false}}},
  });
}

TEST(RealFieldRead, NoTokenAndEndOfInput) {
  check_cases<float>({
      {"-", {{-1, kKept, true}}},
      {".", {{-1, kKept, true}}},
      {"+.", {{-1, kKept, true}}},
      {". 1\n", {{0, kKept, false}, {1, f32(1), false}}},
      {"-.e5 1\n", {{0, kKept, false}, {1, f32(1), false}}},
      {"nan inf ***** 1\n",
       {{0, kKept, false}, {0, kKept, false}, {0, kKept, false}, {1, f32(1), false}}},
      {"e5 1\n", {{0, kKept, false}, {1, f32(1), false}}},
      {std::string("2.5\x1A"), {{1, f32(2.5f), true}}},
  });
}

}  // namespace
}  // namespace morvalde::testing
