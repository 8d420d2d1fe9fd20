// The stretch converter of the kernels that read records by the form of a
// record before them (the AVX2 and AVX-512 kernels), written once over the
// kernel's readers.
//
// Records are read two at a time by the general reader while there are
// two; a record it refuses (a token longer than 16 characters, say) is
// read again one token at a time.  After a pair read the general way, the
// layout of its second record is learnt (when `memory` allows), and the
// records after it are read by that form, two at a time, while they keep
// it, in this stretch and the next.  A form is learnt again only after the
// last one read two records in a row; one that did not makes the next wait
// (see StretchMemory).  The readers store each record's values straight
// into its entry in the output's buffer (x86 is little-endian).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "kernels/kernel.h"
#include "kernels/record_layout.h"
#include "kernels/record_tokens.h"
#include "record/result_record.h"
#include "streams/output_stream.h"

namespace morvalde {

// Readers is a class of the kernel's readers, static functions compiled for
// its processor.  The record readers are functions of their own (noinline),
// each call reading one or two records: in one function with this loop,
// GCC (12) kept fewer of their values in registers, and the AVX2 kernel
// ran 3% more instructions.
//   Form                             the kernel's form of a layout;
//   kStoredSize                      the bytes a reader stores for a record
//                                    (at least an entry; past it, the next
//                                    entry's room or room past the last);
//   index(text, size, edges)         the token index, as index_tokens;
//   form_of(layout, form)            the form of a learnt layout;
//   read_by_form(text, edges, form, values)   two records by the form:
//                                    bit n set when record n was read (the
//                                    second counts only after the first);
//   read_pair(text, edges, values)   two records the general way: bit n
//                                    set when record n was read;
//   read_one(text, edges, values)    one record the general way, into an
//                                    array of kFieldsPerRecord values;
//   read_tokens(tokens, values)      one record a token at a time.
template <class Readers>
[[gnu::always_inline]] inline std::size_t convert_stretch_by_forms(
    const char* text, std::size_t size, std::uint32_t* edges, std::size_t& count,
    OutputStream& output, StretchMemory& memory) {
  static_assert(std::endian::native == std::endian::little);
  static_assert(kEntrySize == sizeof(std::uint32_t) * kFieldsPerRecord);
  constexpr std::size_t kStoredSize = Readers::kStoredSize;
  static_assert(kStoredSize >= kEntrySize);
  const auto values_at = [](unsigned char* room) { return reinterpret_cast<std::uint32_t*>(room); };
  count = Readers::index(text, size, edges);
  std::size_t taken = 0;
  std::uint32_t values[kFieldsPerRecord];  // a record read one token at a time
  typename Readers::Form form{};
  if (memory.has_layout) Readers::form_of(memory.layout, form);
  bool may_learn = memory.stretches_to_wait == 0;
  int form_run = 0;  // records read in a row by the current form
  if (!may_learn) --memory.stretches_to_wait;
  while (taken + 2 * kFieldsPerRecord <= count) {
    // The form reads the 16 bytes before each token's end: those of the
    // first token of a stretch may lie before its text.
    if (memory.has_layout && edges[2 * taken + 1] >= 16) {
      unsigned char* const room = output.reserve(kEntrySize + kStoredSize);
      std::uint32_t* const both[2] = {values_at(room), values_at(room + kEntrySize)};
      const unsigned read = Readers::read_by_form(text, edges + 2 * taken, form, both);
      const int records = read & 1 ? 1 + (read >> 1 & 1) : 0;  // those read before a refused one
      output.commit(records * kEntrySize);
      taken += records * kFieldsPerRecord;
      if (form_run < 2 && form_run + records >= 2) {
        memory.layout_paid = true;
        memory.learning_pause = 0;
        may_learn = true;
      }
      form_run += records;
      if (records < 2) {
        memory.has_layout = false;
        if (!memory.layout_paid) {
          memory.learning_pause =
              std::min(2 * memory.learning_pause + 1, StretchMemory::kMaxLearningPause);
          memory.stretches_to_wait = memory.learning_pause;
          may_learn = false;
        }
      }
      continue;
    }
    unsigned char* const room = output.reserve(kEntrySize + kStoredSize);
    std::uint32_t* const both[2] = {values_at(room), values_at(room + kEntrySize)};
    const unsigned read = Readers::read_pair(text, edges + 2 * taken, both);
    if (!(read & 1)) {
      if (!Readers::read_tokens(RecordTokens{text, edges + 2 * taken}, values))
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
        if (memory.has_layout) Readers::form_of(memory.layout, form);
      }
      taken += kFieldsPerRecord;
    }
  }
  if (taken + kFieldsPerRecord <= count) {
    const RecordTokens tokens{text, edges + 2 * taken};
    if (Readers::read_one(text, tokens.edges, values) || Readers::read_tokens(tokens, values)) {
      store_entry(values, output.claim(kEntrySize));
      taken += kFieldsPerRecord;
    }
  }
  return taken / kFieldsPerRecord;
}

}  // namespace morvalde
