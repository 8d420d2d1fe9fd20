// The kernel of processors with AVX2 but not AVX-512 (Intel's desktop and
// laptop processors since Alder Lake, AMD Zen 1 to 3, and many cloud
// machines): the token index and a record's tokens read two to a register
// by avx2_record_scan.h.
#include "kernels/avx2/avx2_record_scan.h"
#include "kernels/kernel.h"
#include "kernels/sse42/sse42_kernel.h"

namespace morvalde {

static_assert(avx2_record_scan_detail::kRecordTokens == kFieldsPerRecord);

bool avx2_runs_here() {
  static const bool runs = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("sse4.2");
  }();
  return runs;
}

// A record the reader refuses (a token longer than 16 characters, say) is
// read again one token at a time.
MORVALDE_AVX2_TARGET std::size_t convert_stretch_avx2(const char* text, std::size_t size,
                                                      std::uint32_t* edges, std::size_t& count,
                                                      OutputStream& output) {
  count = avx2_index_tokens(text, size, edges);
  const auto read = [](const RecordTokens& tokens, std::uint32_t(&values)[kFieldsPerRecord])
                        MORVALDE_AVX2_TARGET {
    return avx2_read_record(tokens.text, tokens.edges, values) ||
           read_record_sse42(tokens, values);
  };
  return convert_records(text, edges, count, read, output);
}

}  // namespace morvalde
