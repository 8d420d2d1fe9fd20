#include "vector_token_scan.h"

namespace morvalde {

bool vector_token_scan_supported() {
#if defined(MORVALDE_VECTOR_TOKEN_SCAN)
  static const bool supported =
      __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt");
  return supported;
#else
  return false;
#endif
}

}  // namespace morvalde
