// Checks of real tokens against their expected binary32 patterns, through
// the field reads and through whole records of every kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernels/kernel.h"

namespace morvalde::testing {

struct TokenCase {
  std::string token;
  std::uint32_t expected;
};

// A pattern as eight hex digits, for readable failures.
std::string pattern_hex(std::uint32_t p);

// Reads every token, one per line, through the field reads with reads of
// `block_size`, and checks each pattern; with the sign flipped too.
void expect_patterns(const std::vector<TokenCase>& cases, std::size_t block_size);

// The same tokens as the real fields of records, so that they go through
// the kernel's in-buffer path of a whole record as well (tokens it does not
// take fall back to the field reads).  Eleven tokens a record, the last
// record padded.
void expect_patterns_in_records(std::vector<TokenCase> cases, const Kernel& kernel);

}  // namespace morvalde::testing
