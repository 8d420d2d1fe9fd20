// Real tokens to binary32: the hard cases by name, and a cross-check of
// random and hostile tokens against the exact reference, through the field
// reads and through whole records of every kernel.  (The corpus has a file
// of its own.)
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "exact_reference.h"
#include "kernel_test.h"
#include "real_token_checks.h"
#include "test_support.h"

namespace morvalde::testing {
namespace {

TEST(RealTokens, HardCases) {
  const std::string zeros(1000, '0');
  const std::vector<TokenCase> cases = {
      // 2^24 + 3 lies halfway between 2^24 + 2 and 2^24 + 4: the smaller.
      {"16777219", 0x4B800001},
      {"16777217", 0x4B800000},
      {"16777221", 0x4B800002},
      {"16777219.000000000000000000000000000001", 0x4B800002},
      {"16777218.999999999999999999999999999999", 0x4B800001},
      // A tie, and a tie broken only far behind the point.
      {"16777219." + zeros, 0x4B800001},
      {"16777219." + zeros + "1", 0x4B800002},
      {"1677721.9" + zeros + "e1", 0x4B800001},
      // Ties and their neighbours written with an exponent, as %.7E writes
      // integers: exact products, decided without the exact comparison.
      {"1.6777219E+07", 0x4B800001},
      {"2.3456789E+07", 0x4BB2F60A},
      {"3.3554438E+07", 0x4C000001},
      {"3.3554437E+07", 0x4C000001},
      {"6.7108870E+07", 0x4C800001},
      // Overflow, and the midpoint between the largest finite value and 2^128.
      {"1e50", 0x7F800000},
      {"3.4028234663852886e38", 0x7F7FFFFF},
      {"340282356779733661637539395458142568448", 0x7F7FFFFF},
      {"340282356779733661637539395458142568449", 0x7F800000},
      {"340282356779733661637539395458142568448.000000000000001", 0x7F800000},
      // Underflow: half the least subnormal goes to zero, a hair above to it.
      {"1e-50", 0x00000000},
      {"1.4012984643248170709e-45", 0x00000001},
      {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625e-46",
       0x00000000},
      {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015626e-46",
       0x00000001},
      {"7.0064923216240854e-46", 0x00000001},
      {"1.1754942e-38", 0x007FFFFF},
      {"1.17549435e-38", 0x00800000},
      // Signs and zeros.
      {"0", 0x00000000},
      {"0e99999999999999999999", 0x00000000},
      {"0." + zeros + "0e-7", 0x00000000},
      // Exponents of twenty digits and more.
      {"1e99999999999999999999", 0x7F800000},
      {"1e-99999999999999999999", 0x00000000},
      {"1e+000000000000000000000000000000001", 0x41200000},
      // Many digits around a plain value.
      {"0." + zeros + zeros + "1e2000", 0x3DCCCCCD},
      {"1" + zeros + zeros + "e-2000", 0x3F800000},
      {"000000000000000000000000000001", 0x3F800000},
      {"0.1", 0x3DCCCCCD},
      {"2e", 0x40000000},
      {"5.", 0x40A00000},
      {".5", 0x3F000000},
  };
  for (std::size_t block : kBlockSizes) {
    SCOPED_TRACE("block size " + std::to_string(block));
    expect_patterns(cases, block);
  }
}

// Tokens that stress every stage: near-shortest and long forms of random
// values, exact midpoints and their near neighbours, random digit strings
// with long tails, and exponents far out.
std::vector<std::string> hostile_tokens(std::mt19937_64& random, int count) {
  std::vector<std::string> tokens;
  auto pattern = [&] {
    return static_cast<std::uint32_t>(random() % 0x7F800000u);
  };
  auto digits = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + random() % 10);
    return s;
  };
  char text[64];
  for (int i = 0; i < count; ++i) {
    const std::uint32_t p = pattern();
    float value;
    std::memcpy(&value, &p, sizeof value);
    std::snprintf(text, sizeof text, "%.9g", value);
    tokens.push_back(text);
    std::snprintf(text, sizeof text, "%.17e", value);
    tokens.push_back(text);
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    tokens.push_back(std::string(text, end));

    const std::string midpoint = exact_midpoint_text(p);
    tokens.push_back(midpoint);
    tokens.push_back(midpoint + digits(random() % 30) + "1");
    // A prefix of the midpoint lies just below it.
    const std::size_t point = midpoint.find('.');
    if (point != std::string::npos && midpoint.size() > point + 2)
      tokens.push_back(midpoint.substr(0, point + 2 + random() % (midpoint.size() - point - 2)));

    std::string mantissa = digits(1 + random() % 40);
    if (random() % 4 == 0) mantissa += digits(random() % 300);
    mantissa.insert(random() % (mantissa.size() + 1), ".");
    if (mantissa == ".") mantissa = "0.";
    const long exponent = static_cast<long>(random() % 120) - 70;
    tokens.push_back(mantissa + "e" + std::to_string(exponent));
    tokens.push_back(mantissa);
  }
  tokens.push_back("1e-" + digits(25));
  tokens.push_back("9" + digits(30) + "e" + digits(25));
  return tokens;
}

TEST(RealTokens, AgreeWithExactReference) {
  std::mt19937_64 random(20261215);
  const auto tokens = hostile_tokens(random, 2500);
  std::string text;
  for (const auto& t : tokens) text += t + " ";
  for (std::size_t block : {std::size_t{5}, InputStream::kDefaultBlockSize}) {
    const auto got = read_reals(text, block);
    ASSERT_EQ(got.size(), tokens.size());
    int mismatches = 0;
    for (std::size_t i = 0; i < tokens.size() && mismatches < 20; ++i) {
      const std::uint32_t expected = reference_binary32(tokens[i]);
      if (got[i] != expected) ++mismatches;
      EXPECT_EQ(pattern_hex(got[i]), pattern_hex(expected)) << "token " << tokens[i];
    }
  }
}

// The hostile tokens in whole records, once per kernel.
class RealTokensInRecords : public EveryKernel {};
MORVALDE_FOR_EVERY_KERNEL(RealTokensInRecords);

TEST_P(RealTokensInRecords, AgreeWithExactReference) {
  std::mt19937_64 random(20261215);
  std::vector<TokenCase> cases;
  for (const auto& t : hostile_tokens(random, 2500)) cases.push_back({t, reference_binary32(t)});
  expect_patterns_in_records(cases, kernel());
}

}  // namespace
}  // namespace morvalde::testing
