// Decimal to binary32: the value of a real token rounded to the nearest
// binary32, an exact tie going to the smaller magnitude, a magnitude too
// large giving an infinity and one too small a subnormal or a zero, all of
// the token's sign.
#pragma once

#include <cstdint>

#include "decimal_number.h"

namespace morvalde {

// Returns the binary32 bit pattern for n.  Short values are settled by the
// fast path in double precision; values on or next to a midpoint go to the
// exact comparison.  Constant time: n holds at most kMaxSignificantDigits.
std::uint32_t decimal_to_binary32(const DecimalNumber& n);

}  // namespace morvalde
