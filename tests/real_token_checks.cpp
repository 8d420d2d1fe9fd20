/*
 * Builds input text from token cases, reads it back and compares bit patterns, so that a wrong
 * last bit or zero sign shows. One check reads single fields, the other converts whole records
 * through a kernel. Both match results to tokens by position alone, so they check the total size
 * first.
 */
#include "real_token_checks.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "streams/input_stream.h"
#include "test_support.h"

namespace morvalde::testing {

std::string pattern_hex(std::uint32_t p) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", p);
  return text;
}

void expect_patterns(const std::vector<TokenCase>& cases, std::size_t block_size) {
  std::string text, negated;
  for (const auto& c : cases) {
    text += c.token + "\n";
    negated += (c.token[0] == '-' ? c.token.substr(1) : "-" + c.token) + "\n";
  }
  const auto got = read_reals(text, block_size);
  const auto got_negated = read_reals(negated, block_size);
  ASSERT_EQ(got.size(), cases.size());
  ASSERT_EQ(got_negated.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(pattern_hex(got[i]), pattern_hex(cases[i].expected))
        << "token " << cases[i].token.substr(0, 200);
    // Flipping bit 31 negates zeros and infinities too: 00000000 becomes 80000000.
    EXPECT_EQ(pattern_hex(got_negated[i]),
              pattern_hex(cases[i].expected ^ 0x80000000u))
        << "negated token " << cases[i].token.substr(0, 200);
  }
}

// Taken by value because padding to a multiple of eleven keeps the inner loop within the vector.
void expect_patterns_in_records(std::vector<TokenCase> cases, const Kernel& kernel) {
  while (cases.size() % 11 != 0) cases.push_back({"1", 0x3F800000});
  std::string text = "header\n", expected;
  for (std::size_t i = 0; i < cases.size(); i += 11) {
    text += "1 -2 3 4294967295";
    std::vector<std::uint32_t> entry = {1, 0xFFFFFFFE, 3, 0xFFFFFFFF};
    for (std::size_t j = i; j < i + 11; ++j) {
      text += " " + cases[j].token;
      entry.push_back(cases[j].expected);
    }
    text += "\n";
    expected += entry_of(entry);
  }
  const std::string got = convert_text(text, InputStream::kDefaultBlockSize, kernel);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Entries are 60 bytes, four integers (16 bytes) before eleven reals: case 12 is at 60 + 16 +
    // 4 = 80.
    const std::size_t at = (i / 11) * 60 + 16 + (i % 11) * 4;
    EXPECT_EQ(hex(got.substr(at, 4)), hex(expected.substr(at, 4)))
        << "token " << cases[i].token.substr(0, 200);
  }
}

}  // namespace morvalde::testing
