// The real-token corpus (tests/data/real-tokens.tsv): tokens of every form
// and hardness with the binary32 pattern each must give, through the field
// reads and through whole records of every kernel.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "kernel_test.h"
#include "real_token_checks.h"
#include "streams/input_stream.h"

namespace morvalde::testing {
namespace {

std::vector<TokenCase> corpus() {
  std::ifstream in(MORVALDE_TEST_DATA "/real-tokens.tsv");
  std::vector<TokenCase> cases;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    cases.push_back({line.substr(tab + 1),
                     static_cast<std::uint32_t>(std::stoul(line.substr(0, tab), nullptr, 16))});
  }
  return cases;
}

TEST(RealTokenCorpus, EveryTokenGivesItsPattern) {
  const auto cases = corpus();
  ASSERT_EQ(cases.size(), 3354u);
  expect_patterns(cases, InputStream::kDefaultBlockSize);
}

TEST(RealTokenCorpus, SameThroughTinyBlocks) {
  expect_patterns(corpus(), 7);
}

// The corpus in whole records, once per kernel.
class RealTokenCorpusInRecords : public EveryKernel {};
MORVALDE_FOR_EVERY_KERNEL(RealTokenCorpusInRecords);

TEST_P(RealTokenCorpusInRecords, EveryTokenGivesItsPattern) {
  expect_patterns_in_records(corpus(), kernel());
}

}  // namespace
}  // namespace morvalde::testing
