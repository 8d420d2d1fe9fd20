// The exact slow path of the decimal-to-binary32 conversion: big-integer
// comparisons of the decimal value with the binary32 midpoints next to it.
#pragma once

#include <cstdint>

#include "number/decimal_number.h"

namespace morvalde {

// Returns -1, 0 or 1 as the magnitude of n is below, equal to or above the
// midpoint between the binary32 magnitudes with patterns `pattern` and
// `pattern + 1` (the pattern after the largest finite value being infinity,
// whose value is taken as 2^128).  Takes a non-zero n whose leading digit
// stands at 10^P with P in [-46, 38], and pattern < kBinary32Infinity.
int compare_with_midpoint(const DecimalNumber& n, std::uint32_t pattern);

// Returns the pattern of the binary32 magnitude nearest to that of n, an
// exact tie going to the smaller magnitude.  Takes n as compare_with_midpoint
// does and a guess near the answer; the cost grows with the guess's distance.
std::uint32_t exact_binary32(const DecimalNumber& n, std::uint32_t guess);

}  // namespace morvalde
