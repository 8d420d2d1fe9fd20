#include "kernels/kernel.h"

namespace morvalde {
namespace {

// Best first.  A build leaves out the kernels above MORVALDE_MAX_KERNEL, and
// those of other processors.
constexpr Kernel kBuilt[] = {
#if defined(MORVALDE_KERNEL_AVX512)
    {"avx512", avx512_runs_here, convert_stretch_avx512},
#endif
#if defined(MORVALDE_KERNEL_AVX2)
    {"avx2", avx2_runs_here, convert_stretch_avx2},
#endif
#if defined(MORVALDE_KERNEL_SSE42)
    {"sse42", sse42_runs_here, convert_stretch_sse42},
#endif
    {"portable", portable_runs_here, convert_stretch_portable},
};

}  // namespace

std::span<const Kernel> built_kernels() { return kBuilt; }

const Kernel& best_kernel() {
  static const Kernel& chosen = [&]() -> const Kernel& {
    for (const Kernel& kernel : kBuilt)
      if (kernel.runs_here()) return kernel;
    return kBuilt[std::size(kBuilt) - 1];
  }();
  return chosen;
}

}  // namespace morvalde
