// The kernel of processors with AVX2 but not AVX-512 (Intel's desktop and
// laptop processors since Alder Lake, AMD Zen 1 to 3, and many cloud
// machines): the token index and a record's tokens read two to a register
// by avx2_record_scan.h, or by the form of the record before
// (avx2_record_form.h).
#include <algorithm>
#include <bit>

#include "kernels/avx2/avx2_record_form.h"
#include "kernels/avx2/avx2_record_scan.h"
#include "kernels/kernel.h"
#include "kernels/sse42/sse42_kernel.h"

namespace morvalde {

static_assert(avx2_record_scan_detail::kRecordTokens == kFieldsPerRecord);
static_assert(kLayoutTokens == kFieldsPerRecord);

bool avx2_runs_here() {
  static const bool runs = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("sse4.2");
  }();
  return runs;
}

// Two records at a time while there are two; a record the reader refuses
// (a token longer than 16 characters, say) is read again one token at a
// time.  After a pair read the general way, the layout of its second
// record is learnt (when `memory` allows), and the records after it are
// read by that form, one at a time, while they keep it
// (avx2_record_form.h), in this stretch and the next.  A form is learnt
// again only after the last one read two records in a row; one that did
// not makes the next wait (see StretchMemory).  The readers store each
// record's values straight into its entry in the output's buffer (x86 is
// little-endian), with the unspecified sixteenth value in the room after it.
MORVALDE_AVX2_TARGET std::size_t convert_stretch_avx2(const char* text, std::size_t size,
                                                      std::uint32_t* edges, std::size_t& count,
                                                      OutputStream& output,
                                                      StretchMemory& memory) {
  using avx2_record_scan_detail::kValuesStored;
  static_assert(std::endian::native == std::endian::little);
  static_assert(kEntrySize == sizeof(std::uint32_t) * kFieldsPerRecord);
  constexpr std::size_t kStoredSize = sizeof(std::uint32_t) * kValuesStored;
  const auto values_at = [](unsigned char* room) { return reinterpret_cast<std::uint32_t*>(room); };
  count = avx2_index_tokens(text, size, edges);
  std::size_t taken = 0;
  std::uint32_t values[kFieldsPerRecord];  // a record read one token at a time
  avx2_record_scan_detail::RecordForm form{};
  if (memory.has_layout) avx2_form_of(memory.layout, form);
  bool may_learn = memory.stretches_to_wait == 0;
  int form_run = 0;  // records read in a row by the current form
  if (!may_learn) --memory.stretches_to_wait;
  while (taken + 2 * kFieldsPerRecord <= count) {
    // The form reads the 16 bytes before each token's end: those of the
    // first token of a stretch may lie before its text.
    if (memory.has_layout && edges[2 * taken + 1] >= 16) {
      unsigned char* const room = output.reserve(kStoredSize);
      if (avx2_read_by_form(text, edges + 2 * taken, form, values_at(room))) {
        output.commit(kEntrySize);
        taken += kFieldsPerRecord;
        if (++form_run == 2) {
          memory.layout_paid = true;
          memory.learning_pause = 0;
          may_learn = true;
        }
        continue;
      }
      memory.has_layout = false;
      if (!memory.layout_paid) {
        memory.learning_pause =
            std::min(2 * memory.learning_pause + 1, StretchMemory::kMaxLearningPause);
        memory.stretches_to_wait = memory.learning_pause;
        may_learn = false;
      }
    }
    unsigned char* const room = output.reserve(kEntrySize + kStoredSize);
    std::uint32_t* const both[2] = {values_at(room), values_at(room + kEntrySize)};
    const unsigned read = avx2_read_records<2>(text, edges + 2 * taken, both);
    if (!(read & 1)) {
      if (!read_record_sse42(RecordTokens{text, edges + 2 * taken}, values))
        return taken / kFieldsPerRecord;
      store_entry(values, room);
    }
    output.commit(kEntrySize);
    taken += kFieldsPerRecord;
    // A second record refused is read again as the first of the next pair.
    if (read & 2) {
      output.commit(kEntrySize);
      if (read & 1 && may_learn && !memory.has_layout) {
        may_learn = false;
        memory.has_layout = learn_record_layout(text, edges + 2 * taken, memory.layout);
        memory.layout_paid = false;
        form_run = 0;
        if (memory.has_layout) avx2_form_of(memory.layout, form);
      }
      taken += kFieldsPerRecord;
    }
  }
  if (taken + kFieldsPerRecord <= count) {
    const RecordTokens tokens{text, edges + 2 * taken};
    if (avx2_read_record(text, tokens.edges, values) || read_record_sse42(tokens, values)) {
      store_entry(values, output.claim(kEntrySize));
      taken += kFieldsPerRecord;
    }
  }
  return taken / kFieldsPerRecord;
}

}  // namespace morvalde
