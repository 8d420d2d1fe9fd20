// The kernel of processors with AVX-512 (its byte, doubleword,
// conflict-detection and byte-permute sets) and GFNI: AMD Zen 4 and later,
// Intel Ice Lake and later.  The token edges packed by byte compression,
// and three records read at once by avx512_record_scan.h, or by the form
// of a record before them (avx512_record_form.h).
#include <bit>

#include "kernels/avx512/avx512_record_form.h"
#include "kernels/avx512/avx512_record_scan.h"
#include "kernels/form_stretch.h"
#include "kernels/kernel.h"
#include "kernels/sse42/sse42_kernel.h"

namespace morvalde {

static_assert(avx512_record_scan_detail::kRecordTokens == kFieldsPerRecord);
static_assert(kRecordGroup == 3);  // read_group below names the group's three records

namespace {

bool runs_here() {
  static const bool runs = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("gfni") &&
           __builtin_cpu_supports("sse4.2") &&
           __builtin_cpu_supports("popcnt");
  }();
  return runs;
}

// The kernel's readers, for the stretch converter of form_stretch.h.  The
// readers store a record's fifteen values exactly, the last three by a
// masked store.
struct Avx512Readers {
  using Form = avx512_record_scan_detail::Avx512RecordForm;
  // Three records at a time, each step done for all three before the next
  // (the group size measured best: docs/performance.md).
  static constexpr int kGroup = kRecordGroup;
  static constexpr std::size_t kStoredSize = kEntrySize;
  MORVALDE_AVX512_TARGET static std::size_t index(const char* text, std::size_t size,
                                                std::uint32_t* edges, bool& end_of_text) {
    return avx512_index_tokens(text, size, edges, end_of_text);
  }
  MORVALDE_AVX512_TARGET static void form_of(const RecordLayout& layout, Form& form) {
    avx512_form_of(layout, form);
  }
  [[gnu::noinline]] MORVALDE_AVX512_TARGET static unsigned read_by_form(
      const char* text, const std::uint32_t* edges, const Form& form,
      std::uint32_t* const (&values)[kGroup]) {
    return avx512_read_records_by_form<kGroup>(text, edges, form, values);
  }
  [[gnu::noinline]] MORVALDE_AVX512_TARGET static unsigned read_group(
      const char* text, const std::uint32_t* edges, std::uint32_t* const (&values)[kGroup]) {
    return avx512_read_records<kGroup>(text, edges, values);
  }
  [[gnu::noinline]] MORVALDE_AVX512_TARGET static bool read_one(
      const char* text, const std::uint32_t* edges, std::uint32_t (&values)[kFieldsPerRecord]) {
    return avx512_read_record(text, edges, values);
  }
  MORVALDE_AVX512_TARGET static bool read_tokens(const RecordTokens& tokens,
                                               std::uint32_t (&values)[kFieldsPerRecord]) {
    return read_record_sse42(tokens, values);
  }
};

MORVALDE_AVX512_TARGET std::size_t convert_stretch(const char* text, std::size_t size,
                                                   std::uint32_t* edges, std::size_t& count,
                                                   bool& end_of_text, OutputStream& output,
                                                   StretchMemory& memory) {
  return convert_stretch_by_forms<Avx512Readers>(text, size, edges, count, end_of_text, output,
                                                 memory);
}

// The stages on their own, for the kernel's entry.
MORVALDE_AVX512_TARGET std::size_t index(const char* text, std::size_t size,
                                         std::uint32_t* edges, bool& end_of_text) {
  return avx512_index_tokens(text, size, edges, end_of_text);
}

MORVALDE_AVX512_TARGET bool read_record(const char* text, const std::uint32_t* edges,
                                        std::uint32_t (&values)[kFieldsPerRecord]) {
  return avx512_read_record(text, edges, values);
}

MORVALDE_AVX512_TARGET unsigned read_group(const char* text, const std::uint32_t* edges,
                                           std::uint32_t (*values)[kFieldsPerRecord]) {
  std::uint32_t* const group[kRecordGroup] = {values[0], values[1], values[2]};
  return avx512_read_records<kRecordGroup>(text, edges, group);
}

MORVALDE_AVX512_TARGET bool read_by_form(const char* text, const std::uint32_t* edges,
                                         std::uint32_t (&values)[kFieldsPerRecord]) {
  Avx512Readers::Form form;
  std::uint32_t* const out[1] = {values};
  return avx512_learn_form(text, edges, form) &&
         avx512_read_records_by_form<1>(text, edges + 2 * kFieldsPerRecord, form, out) != 0;
}

}  // namespace

const Kernel kAvx512Kernel = {
    "avx512",
    runs_here,
    convert_stretch,
    index,
    read_record,
    read_group,
    read_by_form,
    sse42_read_integer,
    sse42_read_real,
    avx512_record_scan_detail::kMaxLength,
};

}  // namespace morvalde
