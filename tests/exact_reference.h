// A slow, exact reference for reading real tokens, written apart from the
// program's own conversion: the whole token as one big integer times a power
// of ten, compared as exact integers with binary32 midpoints found by
// bisection.  For tests only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvalde::testing {

// Takes a whole real token (sign, digits, point, exponent, as the reader
// takes them; an exponent mark may have no digits).  Returns the bit pattern
// of the nearest binary32, exact ties to the smaller magnitude.
std::uint32_t reference_binary32(std::string_view token);

// The exact decimal expansion of the midpoint between the positive binary32
// patterns `pattern` and `pattern + 1`, e.g. "16777219" or "1.5000000894069671630859375".
std::string exact_midpoint_text(std::uint32_t pattern);

}  // namespace morvalde::testing
