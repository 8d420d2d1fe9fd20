// The kernel of processors with AVX2 but not AVX-512 (Intel's desktop and
// laptop processors since Alder Lake, AMD Zen 1 to 3, and many cloud
// machines): the token index and a record's tokens read two to a register
// by avx2_record_scan.h, or by the form of the record before
// (avx2_record_form.h).
#include <algorithm>
#include <bit>

#include "kernels/avx2/avx2_record_form.h"
#include "kernels/avx2/avx2_record_scan.h"
#include "kernels/form_stretch.h"
#include "kernels/kernel.h"
#include "kernels/sse42/sse42_kernel.h"

namespace morvalde {

static_assert(avx2_record_scan_detail::kRecordTokens == kFieldsPerRecord);
static_assert(kLayoutTokens == kFieldsPerRecord);
static_assert(kRecordGroup == 3);  // read_group below names the group's three records

namespace {
constexpr BitPlaceTable make_bit_places() {
  BitPlaceTable table{};
  for (int m = 0; m < (1 << 16); ++m)
    for (int bits = m, k = 0; bits != 0 && k < 8; bits &= bits - 1)
      table.places[m][k++] = static_cast<std::uint8_t>(std::countr_zero(unsigned(bits)));
  return table;
}
}  // namespace

constinit const BitPlaceTable kBitPlaces = make_bit_places();

namespace {

bool runs_here() {
  static const bool runs = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
           __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("sse4.2");
  }();
  return runs;
}

// The kernel's readers, for the stretch converter of form_stretch.h.
struct Avx2Readers {
  using Form = avx2_record_scan_detail::Avx2RecordForm;
  // Three records at a time, as the AVX-512 kernel reads (the group size
  // measured best: docs/performance.md).
  static constexpr int kGroup = kRecordGroup;
  // The readers store sixteen values, the last unspecified.
  static constexpr std::size_t kStoredSize =
      sizeof(std::uint32_t) * avx2_record_scan_detail::kValuesStored;
  MORVALDE_AVX2_TARGET static std::size_t index(const char* text, std::size_t size,
                                                std::uint32_t* edges, bool& end_of_text) {
    return avx2_index_tokens(text, size, edges, end_of_text);
  }
  MORVALDE_AVX2_TARGET static void form_of(const RecordLayout& layout, Form& form) {
    avx2_form_of(layout, form);
  }
  [[gnu::noinline]] MORVALDE_AVX2_TARGET static unsigned read_by_form(
      const char* text, const std::uint32_t* edges, const Form& form,
      std::uint32_t* const (&values)[kGroup]) {
    return avx2_read_records_by_form<kGroup>(text, edges, form, values);
  }
  [[gnu::noinline]] MORVALDE_AVX2_TARGET static unsigned read_group(
      const char* text, const std::uint32_t* edges, std::uint32_t* const (&values)[kGroup]) {
    return avx2_read_records<kGroup>(text, edges, values);
  }
  [[gnu::noinline]] MORVALDE_AVX2_TARGET static bool read_one(
      const char* text, const std::uint32_t* edges, std::uint32_t (&values)[kFieldsPerRecord]) {
    return avx2_read_record(text, edges, values);
  }
  MORVALDE_AVX2_TARGET static bool read_tokens(const RecordTokens& tokens,
                                               std::uint32_t (&values)[kFieldsPerRecord]) {
    return read_record_sse42(tokens, values);
  }
};

MORVALDE_AVX2_TARGET std::size_t convert_stretch(const char* text, std::size_t size,
                                                 std::uint32_t* edges, std::size_t& count,
                                                 bool& end_of_text, OutputStream& output,
                                                 StretchMemory& memory) {
  return convert_stretch_by_forms<Avx2Readers>(text, size, edges, count, end_of_text, output,
                                               memory);
}

// The stages on their own, for the kernel's entry.  The readers store a
// sixteenth value past a record's fifteen, so they store to a buffer here.
MORVALDE_AVX2_TARGET std::size_t index(const char* text, std::size_t size, std::uint32_t* edges,
                                       bool& end_of_text) {
  return avx2_index_tokens(text, size, edges, end_of_text);
}

MORVALDE_AVX2_TARGET bool read_record(const char* text, const std::uint32_t* edges,
                                      std::uint32_t (&values)[kFieldsPerRecord]) {
  return avx2_read_record(text, edges, values);
}

MORVALDE_AVX2_TARGET unsigned read_group(const char* text, const std::uint32_t* edges,
                                         std::uint32_t (*values)[kFieldsPerRecord]) {
  std::uint32_t stored[kRecordGroup][avx2_record_scan_detail::kValuesStored];
  std::uint32_t* const group[kRecordGroup] = {stored[0], stored[1], stored[2]};
  const unsigned taken = avx2_read_records<kRecordGroup>(text, edges, group);
  for (int n = 0; n < kRecordGroup; ++n) std::copy_n(stored[n], kFieldsPerRecord, values[n]);
  return taken;
}

MORVALDE_AVX2_TARGET bool read_by_form(const char* text, const std::uint32_t* edges,
                                       std::uint32_t (&values)[kFieldsPerRecord]) {
  Avx2Readers::Form form;
  std::uint32_t stored[avx2_record_scan_detail::kValuesStored];
  if (!avx2_learn_form(text, edges, form) ||
      !avx2_read_by_form(text, edges + 2 * kFieldsPerRecord, form, stored))
    return false;
  std::copy_n(stored, kFieldsPerRecord, values);
  return true;
}

}  // namespace

const Kernel kAvx2Kernel = {
    "avx2",
    runs_here,
    convert_stretch,
    index,
    read_record,
    read_group,
    read_by_form,
    sse42_read_integer,
    sse42_read_real,
    avx2_record_scan_detail::kMaxLength,
};

}  // namespace morvalde
