/*
 * Where the wide record reader is built in, asks the processor once whether it can run it, and
 * keeps a switch that starts at the answer.
 */
#include "wide_record_scan.h"

namespace morvalde {
namespace {

bool& in_use() {
  static bool value = wide_record_scan_supported();
  return value;
}

}  // namespace

bool wide_record_scan_supported() {
#if defined(MORVALDE_WIDE_RECORD_SCAN)
  static const bool supported = [] {
    __builtin_cpu_init();
    // One missing extension is enough to make the answer false.
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2") &&
           __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt");
  }();
  return supported;
#else
  return false;
#endif
}

bool wide_record_scan_in_use() { return in_use(); }

// Passing true without support stores false and reports nothing; wide_record_scan_in_use tells the
// outcome.
void use_wide_record_scan(bool on) { in_use() = on && wide_record_scan_supported(); }

}  // namespace morvalde
