// The readers of one token of every kernel: what each takes, with which
// digits and exponent, and what each leaves to the field reads.  Every
// kernel's readers give what the portable ones give, on every token.
#include <gtest/gtest.h>

#include "kernel_test.h"
#include "token_cases.h"

namespace morvalde::testing {
namespace {

class TokenReaders : public EveryKernel {};
MORVALDE_FOR_EVERY_KERNEL(TokenReaders);

TEST_P(TokenReaders, RealTokens) {
  for (const auto& [token, expected] : real_cases())
    EXPECT_EQ(read_real(kernel(), token), expected) << "token \"" << token << "\"";
}

TEST_P(TokenReaders, IntegerTokens) {
  for (const auto& [token, expected] : integer_cases())
    EXPECT_EQ(read_integer(kernel(), token), expected) << "token \"" << token << "\"";
}

}  // namespace
}  // namespace morvalde::testing
