#include "binary32_fast.h"

#include <algorithm>
#include <cstring>

namespace morvalde {
namespace {

// 10^q for q in [kMinFastExponent, kMaxFastExponent], each the double nearest
// to the exact power (the compiler rounds decimal literals correctly).
constexpr double kPowersOfTen[] = {
    1e-64, 1e-63, 1e-62, 1e-61, 1e-60, 1e-59, 1e-58, 1e-57,
    1e-56, 1e-55, 1e-54, 1e-53, 1e-52, 1e-51, 1e-50, 1e-49,
    1e-48, 1e-47, 1e-46, 1e-45, 1e-44, 1e-43, 1e-42, 1e-41,
    1e-40, 1e-39, 1e-38, 1e-37, 1e-36, 1e-35, 1e-34, 1e-33,
    1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25,
    1e-24, 1e-23, 1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17,
    1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,
    1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1,
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23,
    1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31,
    1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38,
};
static_assert(sizeof kPowersOfTen / sizeof kPowersOfTen[0] ==
              kMaxFastExponent - kMinFastExponent + 1);

// The product double(w) * 10^q carries three roundings to double (w, the
// power, the product), each at most half a unit in the last place, and the
// digits dropped from w add less than 10^-18 relative: in all under 7 units
// in the last place of the result.  The margin leaves ample room.
constexpr std::uint64_t kFastMargin = 64;

// binary64 layout: 52 fraction bits, exponent bias 1023.
constexpr int kDoubleFractionBits = 52;
constexpr int kDoubleBias = 1023;
// binary32 layout: 23 fraction bits; the least subnormal is 2^-149.
constexpr int kFloatFractionBits = 23;
constexpr int kFloatMinQuantumExponent = -149;

}  // namespace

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
      (raw & ((std::uint64_t{1} << kDoubleFractionBits) - 1)) |
      (std::uint64_t{1} << kDoubleFractionBits);
  const int exponent =  // d = significand * 2^exponent
      static_cast<int>(raw >> kDoubleFractionBits) - kDoubleBias -
      kDoubleFractionBits;
  const int quantum_exponent =
      std::max(exponent + kDoubleFractionBits - kFloatFractionBits,
               kFloatMinQuantumExponent);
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
      (static_cast<std::uint64_t>(quantum_exponent - kFloatMinQuantumExponent)
       << kFloatFractionBits) +
      kept + (rest > half);
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(pattern, kBinary32Infinity));
}

FastConversion fast_binary32(std::uint64_t w, int q) {
  const double approximation =
      static_cast<double>(w) * kPowersOfTen[q - kMinFastExponent];
  bool near_midpoint;
  const std::uint32_t bits =
      round_to_binary32(approximation, kFastMargin, near_midpoint);
  return {bits, !near_midpoint};
}

}  // namespace morvalde
