// The kernel of processors with AVX-512 (its byte, doubleword,
// conflict-detection and byte-permute sets: AMD Zen 4 and later, Intel Ice
// Lake and later): the token edges packed by byte compression, and two
// records read at once by avx512_record_scan.h.
#include <bit>

#include "kernels/avx512/avx512_record_scan.h"
#include "kernels/kernel.h"
#include "kernels/sse42/sse42_kernel.h"

namespace morvalde {

static_assert(wide_record_scan_detail::kRecordTokens == kFieldsPerRecord);

bool avx512_runs_here() {
  static const bool runs = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("sse4.2") &&
           __builtin_cpu_supports("popcnt");
  }();
  return runs;
}

// Two records at a time while there are two.  The wide reader stores the
// values straight into the output's room for two entries: on the
// little-endian processors it runs on, an entry is its fifteen values in
// record order.  The room holds whole entries from its start, so it is
// aligned for them.  A record the wide reader refuses (a token longer than
// 16 characters, say) is read again one token at a time.
MORVALDE_WIDE_TARGET std::size_t convert_stretch_avx512(const char* text, std::size_t size,
                                                        std::uint32_t* edges, std::size_t& count,
                                                        OutputStream& output, StretchMemory&) {
  static_assert(std::endian::native == std::endian::little);
  static_assert(kEntrySize == sizeof(std::uint32_t) * kFieldsPerRecord);
  count = wide_index_tokens(text, size, edges);
  std::size_t taken = 0;
  std::uint32_t values[kFieldsPerRecord];
  while (taken + 2 * kFieldsPerRecord <= count) {
    unsigned char* const room = output.reserve(2 * kEntrySize);
    std::uint32_t* const both[2] = {reinterpret_cast<std::uint32_t*>(room),
                                    reinterpret_cast<std::uint32_t*>(room + kEntrySize)};
    const unsigned read = wide_read_records<2>(text, edges + 2 * taken, both);
    if (!(read & 1)) {
      if (!read_record_sse42(RecordTokens{text, edges + 2 * taken}, values))
        return taken / kFieldsPerRecord;
      store_entry(values, room);
    }
    const int records = read & 2 ? 2 : 1;
    output.commit(records * kEntrySize);
    taken += records * kFieldsPerRecord;
  }
  if (taken + kFieldsPerRecord <= count) {
    const RecordTokens tokens{text, edges + 2 * taken};
    if (wide_read_record(text, tokens.edges, values) || read_record_sse42(tokens, values)) {
      store_entry(values, output.claim(kEntrySize));
      taken += kFieldsPerRecord;
    }
  }
  return taken / kFieldsPerRecord;
}

}  // namespace morvalde
