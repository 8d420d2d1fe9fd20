// A stage inside the AVX2 kernel that its readers' tests cannot isolate:
// the conversion of a mantissa to double.  Built with the AVX2 kernel.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kernels/avx2/avx2_record_scan.h"
#include "kernels/kernel.h"

namespace morvalde::testing {
namespace {

// Four values through the AVX2 reader's conversion to double, from their
// halves of eight digits as its digit stage makes them.
MORVALDE_AVX2_TARGET void avx2_to_double(const std::uint64_t (&w)[4], double (&out)[4]) {
  alignas(32) std::uint32_t halves[8];
  for (int i = 0; i < 4; ++i) {
    halves[2 * i] = static_cast<std::uint32_t>(w[i] / 100000000);
    halves[2 * i + 1] = static_cast<std::uint32_t>(w[i] % 100000000);
  }
  _mm256_storeu_pd(out, avx2_record_scan_detail::to_double(
                            _mm256_load_si256(reinterpret_cast<const __m256i*>(halves))));
}

// The AVX2 reader makes the double of a mantissa below 10^16 from its two
// halves: it must be the mantissa rounded once, to nearest, ties to even,
// as the scalar conversion has it.  From 2^53 up not every integer is a
// double; the cases are the edges of the binades and ties there, and
// random values of every size.
TEST(Avx2ToDouble, RoundsTheMantissaOnce) {
  if (!kAvx2Kernel.runs_here())
    GTEST_SKIP() << "this processor lacks the instructions of the avx2 kernel";
  std::vector<std::uint64_t> cases = {0, 1, 99999999, 100000000, 9999999999999999};
  for (const std::uint64_t power : {std::uint64_t{1} << 52, std::uint64_t{1} << 53})
    for (std::uint64_t k = 0; k < 8; ++k) cases.insert(cases.end(), {power - k, power + k});
  std::mt19937_64 random(5);
  for (int n = 0; n < 100000; ++n) {
    const std::uint64_t top = n % 2 ? 10000000000000000u : std::uint64_t{1} << (n % 54);
    cases.push_back(random() % top);
  }
  for (std::size_t i = 0; i + 4 <= cases.size(); i += 4) {
    const std::uint64_t w[4] = {cases[i], cases[i + 1], cases[i + 2], cases[i + 3]};
    double out[4];
    avx2_to_double(w, out);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(out[j], static_cast<double>(w[j])) << w[j];
  }
}
}  // namespace
}  // namespace morvalde::testing
