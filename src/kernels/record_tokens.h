// The algorithm of the one-token kernels, written once: a record's fifteen
// tokens, read one at a time by the kernel's own readers of an integer and
// of a real, and the loop over the records of a stretch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/kernel.h"
#include "number/decimal_to_binary32.h"
#include "record/entry_layout.h"
#include "streams/input_stream.h"
#include "streams/output_stream.h"
#include "tokens/token_index.h"
#include "tokens/token_scan.h"

namespace morvalde {

// The fifteen tokens of a record: token i has its first character at
// text + edges[2i] and the white space after it at text + edges[2i + 1].
struct RecordTokens {
  const char* text;
  const std::uint32_t* edges;

  const char* at(int i) const { return text + edges[2 * i]; }
  int length(int i) const { return static_cast<int>(edges[2 * i + 1] - edges[2 * i]); }
};

// Reads the record's tokens as its field reads would, storing the bit
// patterns of the values in record order.  False when a token is not of the
// common forms the in-buffer readers take.  `integer` and `real` are the
// kernel's readers of one token; they may read 40 bytes past a token's
// first character.
template <class IntegerReader, class RealReader>
[[gnu::always_inline]] inline bool read_record_tokens(
    const RecordTokens& tokens, IntegerReader integer, RealReader real,
    std::uint32_t (&values)[kFieldsPerRecord]) {
  for (int i = 0; i < 4; ++i)
    if (!integer(tokens.at(i), tokens.length(i), values[i])) return false;
  for (int i = 4; i < kFieldsPerRecord; ++i) {
    ShortDecimal decimal;
    if (!real(tokens.at(i), tokens.length(i), decimal)) return false;
    values[i] = short_decimal_to_binary32(decimal.negative, decimal.digits, decimal.exponent);
  }
  return true;
}

// True when the `size` bytes at text hold a 0x1A, which ends the input:
// the one-token kernels, whose index does not look for it, search for it
// apart.
inline bool holds_end_of_text(const char* text, std::size_t size) {
  return std::memchr(text, InputStream::kEndOfText, size) != nullptr;
}

// Converts the records of `count` tokens, 15 to a record, appending their
// entries to `output`; returns how many records were taken before the
// first that `read(tokens, values)` refuses.
template <class RecordReader>
[[gnu::always_inline]] inline std::size_t convert_records(
    const char* text, const std::uint32_t* edges, std::size_t count, RecordReader read,
    OutputStream& output) {
  std::size_t taken = 0;
  while (taken + kFieldsPerRecord <= count) {
    std::uint32_t values[kFieldsPerRecord];
    if (!read(RecordTokens{text, edges + 2 * taken}, values)) break;
    store_entry(values, output.claim(kEntrySize));
    taken += kFieldsPerRecord;
  }
  return taken / kFieldsPerRecord;
}

// The stages of a one-token kernel's entry (kernel.h), over its record
// reader `read`: the portable token index with a search for 0x1A, and
// records read one token at a time, a group one record after another.
inline std::size_t one_token_kernel_index(const char* text, std::size_t size,
                                          std::uint32_t* edges, bool& end_of_text) {
  if (holds_end_of_text(text, size)) end_of_text = true;
  return index_tokens(text, size, edges);
}

template <bool (*read)(const RecordTokens&, std::uint32_t (&)[kFieldsPerRecord])>
bool one_token_kernel_record(const char* text, const std::uint32_t* edges,
                             std::uint32_t (&values)[kFieldsPerRecord]) {
  return read(RecordTokens{text, edges}, values);
}

template <bool (*read)(const RecordTokens&, std::uint32_t (&)[kFieldsPerRecord])>
unsigned one_token_kernel_group(const char* text, const std::uint32_t* edges,
                                std::uint32_t (*values)[kFieldsPerRecord]) {
  unsigned taken = 0;
  for (int n = 0; n < kRecordGroup; ++n) {
    if (!read(RecordTokens{text, edges + 2 * kFieldsPerRecord * n}, values[n])) break;
    taken |= 1u << n;
  }
  return taken;
}

}  // namespace morvalde
