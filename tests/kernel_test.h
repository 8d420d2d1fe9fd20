// Test suites that run once for every kernel of the build, each instance
// named after its kernel and skipped, saying so, where the processor lacks
// the kernel's instructions.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kernels/kernel.h"
#include "test_support.h"

namespace morvalde {
// Test names and messages show a kernel by its name.
inline void PrintTo(const Kernel* kernel, std::ostream* out) { *out << kernel->name; }
}  // namespace morvalde

namespace morvalde::testing {

class EveryKernel : public ::testing::TestWithParam<const Kernel*> {
 protected:
  void SetUp() override {
    if (!kernel().runs_here())
      GTEST_SKIP() << "this processor lacks the instructions of the " << kernel().name
                   << " kernel";
  }
  const Kernel& kernel() const { return *GetParam(); }

  // Converts each case's text through this kernel at every block size of
  // kBlockSizes and expects its entries.
  struct Case {
    std::string name;
    std::string text;
    std::string expected;
  };
  void check(const std::vector<Case>& cases) const {
    for (const auto& c : cases)
      for (std::size_t block : kBlockSizes)
        EXPECT_EQ(hex(convert_text(c.text, block, kernel())), hex(c.expected))
            << c.name << ", block size " << block;
  }
};

inline std::vector<const Kernel*> every_kernel() {
  std::vector<const Kernel*> kernels;
  for (const Kernel* kernel : built_kernels()) kernels.push_back(kernel);
  return kernels;
}

}  // namespace morvalde::testing

// Instantiates the TEST_P tests of `suite` (an EveryKernel) once per kernel.
#define MORVALDE_FOR_EVERY_KERNEL(suite)                                             \
  INSTANTIATE_TEST_SUITE_P(Kernels, suite,                                           \
                           ::testing::ValuesIn(::morvalde::testing::every_kernel()), \
                           [](const auto& info) { return std::string(info.param->name); })
