#include "number/binary32_fast.h"

#include <algorithm>
#include <cstring>

namespace morvalde {

// A note on the encoding used below.  Read as unsigned integers, the bit
// patterns of non-negative binary32 values are in the order of the values,
// and each pattern's value is (pattern - ((k + 149) << 23)) * 2^k where 2^k
// is the spacing of values in its binade (k = -149 for subnormals and the
// least normal binade).  So once d has been rounded to a multiple of that
// spacing, adding ((k + 149) << 23) gives the pattern directly, and a
// rounding that carries into the next binade, or up to 2^128, gives the next
// binade's pattern, or infinity's, without a special case.
std::uint32_t round_to_binary32(double d, std::uint64_t margin,
                                bool& near_midpoint) {
  std::uint64_t raw;
  std::memcpy(&raw, &d, sizeof raw);
  const std::uint64_t significand =
      (raw & ((std::uint64_t{1} << kBinary64FractionBits) - 1)) |
      (std::uint64_t{1} << kBinary64FractionBits);
  const int exponent =  // d = significand * 2^exponent
      static_cast<int>(raw >> kBinary64FractionBits) - kBinary64Bias -
      kBinary64FractionBits;
  const int quantum_exponent =
      std::max(exponent + kBinary64FractionBits - kBinary32FractionBits,
               kBinary32MinQuantumExponent);
  const int dropped_bits = quantum_exponent - exponent;  // at least 29
  if (dropped_bits > 62) {  // d < 2^-158: far below the least midpoint
    near_midpoint = false;
    return 0;
  }
  const std::uint64_t kept = significand >> dropped_bits;
  const std::uint64_t rest =
      significand & ((std::uint64_t{1} << dropped_bits) - 1);
  const std::uint64_t half = std::uint64_t{1} << (dropped_bits - 1);
  near_midpoint = (rest > half ? rest - half : half - rest) <= margin;
  const std::uint64_t pattern =
      (static_cast<std::uint64_t>(quantum_exponent - kBinary32MinQuantumExponent)
       << kBinary32FractionBits) +
      kept + (rest > half);
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(pattern, kBinary32Infinity));
}

}  // namespace morvalde
