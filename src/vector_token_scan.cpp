/*
 * Holds a switch for the vector token reader that starts at what the processor supports and cannot
 * be turned on beyond it.
 */
#include "vector_token_scan.h"

namespace morvalde {
namespace {

// Returns a reference, so that use_vector_token_scan can assign through it.
bool& in_use() {
  static bool value = vector_token_scan_supported();
  return value;
}

}  // namespace

bool vector_token_scan_supported() {
#if defined(MORVALDE_VECTOR_TOKEN_SCAN)
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt");
  }();
  return supported;
#else
  return false;
#endif
}

bool vector_token_scan_in_use() { return in_use(); }

void use_vector_token_scan(bool on) { in_use() = on && vector_token_scan_supported(); }

}  // namespace morvalde
