// The stretch converter of the kernels that read records by the form of a
// record before them (the AVX2 and AVX-512 kernels), written once over the
// kernel's readers.
//
// Records are read in groups (Readers::kGroup of them) by the general
// reader while a whole group is left; a record it refuses (a token longer
// than 16 characters, say) is read again one token at a time.  After a
// group read the general way, the layout of its last record is learnt
// (when `memory` allows), and the records after it are read by that form,
// a group at a time, while they keep it, in this stretch and the next.  A
// form is learnt again only after the last one read two records in a row;
// one that did not makes the next wait (see StretchMemory).  The records
// left after the last whole group are read one at a time.  The readers
// store each record's values straight into its entry in the output's
// buffer (x86 is little-endian).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "kernels/kernel.h"
#include "kernels/record_layout.h"
#include "kernels/record_tokens.h"
#include "record/entry_layout.h"
#include "streams/output_stream.h"

namespace morvalde {

// Readers is a class of the kernel's readers, static functions compiled for
// its processor.  The record readers are functions of their own (noinline),
// each call reading a group of records, so that the compiler keeps their
// values in registers rather than this loop's.
//   Form                             the kernel's form of a layout;
//   kGroup                           the records a group read takes;
//   kStoredSize                      the bytes a reader stores for a record
//                                    (at least an entry; past it, the next
//                                    entry's room or room past the last);
//   index(text, size, edges, end_of_text)   the token index, as
//                                    index_tokens, setting end_of_text when
//                                    the text holds a 0x1A;
//   form_of(layout, form)            the form of a learnt layout;
//   read_by_form(text, edges, form, values)   a group by the form: bit n
//                                    set when record n was read (only
//                                    those before the first refused count);
//   read_group(text, edges, values)  a group the general way: bit n set
//                                    when record n was read (as above);
//   read_one(text, edges, values)    one record the general way, into an
//                                    array of kFieldsPerRecord values;
//   read_tokens(tokens, values)      one record a token at a time.
template <class Readers>
[[gnu::always_inline]] inline std::size_t convert_stretch_by_forms(
    const char* text, std::size_t size, std::uint32_t* edges, std::size_t& count,
    bool& end_of_text, OutputStream& output, StretchMemory& memory) {
  static_assert(std::endian::native == std::endian::little);
  static_assert(kEntrySize == sizeof(std::uint32_t) * kFieldsPerRecord);
  constexpr std::size_t kStoredSize = Readers::kStoredSize;
  static_assert(kStoredSize >= kEntrySize);
  constexpr int kGroup = Readers::kGroup;
  static_assert(kGroup >= 2);
  constexpr std::size_t kGroupTokens = std::size_t{kGroup} * kFieldsPerRecord;
  // Room for a group's entries in the output's buffer, and the readers'
  // value arrays there.
  const auto group_room = [&output](std::uint32_t* (&values)[kGroup]) {
    unsigned char* const room = output.reserve((kGroup - 1) * kEntrySize + kStoredSize);
    for (int n = 0; n < kGroup; ++n)
      values[n] = reinterpret_cast<std::uint32_t*>(room + n * kEntrySize);
    return room;
  };
  bool found_end_of_text = false;
  count = Readers::index(text, size, edges, found_end_of_text);
  if (found_end_of_text) {
    end_of_text = true;
    return 0;
  }
  std::size_t taken = 0;
  std::uint32_t values[kFieldsPerRecord];  // a record read one token at a time
  // Set by form_of before any use: left unset, as zeroing its kilobyte or
  // more costs a call that takes one record as much as reading it.
  typename Readers::Form form;
  if (memory.has_layout) Readers::form_of(memory.layout, form);
  bool may_learn = memory.stretches_to_wait == 0;
  int form_run = 0;  // records read in a row by the current form
  if (!may_learn) --memory.stretches_to_wait;
  while (taken + kGroupTokens <= count) {
    // A record's first token is an integer: text that begins otherwise (an
    // odd line of units or notes) is refused before it is read.
    if (!may_begin_integer(text[edges[2 * taken]])) return taken / kFieldsPerRecord;
    std::uint32_t* values_of[kGroup];
    // The form reads the 16 bytes before each token's end: those of the
    // first token of a stretch may lie before its text.
    if (memory.has_layout && edges[2 * taken + 1] >= 16) {
      group_room(values_of);
      // The records read before a refused one.
      const int records =
          std::countr_one(Readers::read_by_form(text, edges + 2 * taken, form, values_of));
      output.commit(records * kEntrySize);
      taken += records * kFieldsPerRecord;
      if (form_run < 2 && form_run + records >= 2) {
        memory.layout_paid = true;
        memory.learning_pause = 0;
        may_learn = true;
      }
      form_run += records;
      if (records < kGroup) {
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
    unsigned char* const room = group_room(values_of);
    const int records = std::countr_one(Readers::read_group(text, edges + 2 * taken, values_of));
    if (records == 0) {
      if (!Readers::read_tokens(RecordTokens{text, edges + 2 * taken}, values))
        return taken / kFieldsPerRecord;
      store_entry(values, room);
      output.commit(kEntrySize);
      taken += kFieldsPerRecord;
      continue;
    }
    // A refused record is read again as the first of the next group.
    output.commit(records * kEntrySize);
    taken += records * kFieldsPerRecord;
    if (records == kGroup && may_learn && !memory.has_layout) {
      may_learn = false;
      memory.has_layout =
          learn_record_layout(text, edges + 2 * (taken - kFieldsPerRecord), memory.layout);
      memory.layout_paid = false;
      form_run = 0;
      if (memory.has_layout) Readers::form_of(memory.layout, form);
    }
  }
  while (taken + kFieldsPerRecord <= count) {
    const RecordTokens tokens{text, edges + 2 * taken};
    if (!may_begin_integer(text[tokens.edges[0]])) break;
    if (!Readers::read_one(text, tokens.edges, values) && !Readers::read_tokens(tokens, values))
      break;
    store_entry(values, output.claim(kEntrySize));
    taken += kFieldsPerRecord;
  }
  return taken / kFieldsPerRecord;
}

}  // namespace morvalde
