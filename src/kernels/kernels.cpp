#include "kernels/kernel.h"

namespace morvalde {
namespace {

// Best first.  A build leaves out the kernels above MORVALDE_MAX_KERNEL, and
// those of other processors.
const Kernel* const kBuilt[] = {
#if defined(MORVALDE_KERNEL_AVX512)
    &kAvx512Kernel,
#endif
#if defined(MORVALDE_KERNEL_AVX2)
    &kAvx2Kernel,
#endif
#if defined(MORVALDE_KERNEL_SSE42)
    &kSse42Kernel,
#endif
    &kPortableKernel,
};

}  // namespace

std::span<const Kernel* const> built_kernels() { return kBuilt; }

const Kernel& best_kernel() {
  static const Kernel& chosen = [&]() -> const Kernel& {
    for (const Kernel* kernel : kBuilt)
      if (kernel->runs_here()) return *kernel;
    return kPortableKernel;
  }();
  return chosen;
}

}  // namespace morvalde
