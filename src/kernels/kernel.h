// The kernels: each finds the tokens of a stretch of text and reads the
// records they make with the instructions of one class of processor.  Each
// kernel is a folder named after its instruction set, which defines the
// kernel's entry (a Kernel below); the algorithm shared by the one-token
// kernels is in record_tokens.h, that of the kernels that read by forms in
// form_stretch.h.  kernels.cpp holds the one list of the kernels built,
// best first, from which the best that the processor runs is chosen once,
// at the first call of best_kernel().
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kernels/record_layout.h"
#include "record/entry_layout.h"
#include "tokens/token_scan.h"

namespace morvalde {

class OutputStream;

// What a stretch converter keeps from one stretch to the next, in the
// reader that calls it.  The AVX2 and AVX-512 kernels keep the layout they
// read records by (record_layout.h, form_stretch.h), and when they may
// learn one again: a layout that fails before it has read two records in a
// row makes them wait 1, 3, 7 and up to kMaxLearningPause stretches before
// they learn the next, so that a file whose layout changes from record to
// record pays for few.  The other kernels keep nothing.
struct StretchMemory {
  static constexpr int kMaxLearningPause = 63;
  RecordLayout layout;
  bool has_layout = false;
  bool layout_paid = false;     // it has read two records in a row
  int learning_pause = 0;       // the last wait, before it grows
  int stretches_to_wait = 0;    // before the next layout may be learnt
};

// The records that a kernel's group read takes at once.
inline constexpr int kRecordGroup = 3;

// A kernel: its name, its processor check, the whole fast path over a
// stretch, and each stage of it on its own, for the tests, fuzzers and
// benchmarks.  Every stage may be called only where runs_here() is true.
struct Kernel {
  const char* name;     // "avx512", "avx2", "sse42" or "portable"
  bool (*runs_here)();  // whether this processor has its instructions

  // Finds the tokens of the `size` bytes at `text` (a multiple of 64, with
  // InputStream::kPadding readable bytes after it) and stores their edges in
  // `edges` (token_index_room(size) entries: token i from text + edges[2i] to
  // the white space at text + edges[2i + 1]) and in `count` the number of
  // tokens that end inside the text.  Then converts the records of fifteen
  // tokens they make, in order, appending each entry to `output`, and
  // returns the number of records taken before the first it refuses: one
  // with a token that its field reads would not read whole as a common
  // number.  `memory` is the converter's own from the stretch before.  When
  // the text holds a 0x1A byte, which ends the input, it sets `end_of_text`
  // and takes nothing (returns 0, `count` unspecified); it leaves
  // `end_of_text` alone otherwise.
  std::size_t (*convert_stretch)(const char* text, std::size_t size, std::uint32_t* edges,
                                 std::size_t& count, bool& end_of_text, OutputStream& output,
                                 StretchMemory& memory);

  // The token index of convert_stretch, as index_tokens (token_index.h)
  // gives it, a 0x1A taken as a character of a token; also sets
  // `end_of_text` when the text holds one, and leaves it alone otherwise.
  std::size_t (*index_tokens)(const char* text, std::size_t size, std::uint32_t* edges,
                              bool& end_of_text);
  // The record of the fifteen tokens at `edges` (as the index gives them,
  // their text readable 64 bytes past the last), read the general way into
  // `values` in record order: false when the kernel refuses it, as it does
  // a record with a token longer than longest_token.
  bool (*read_record)(const char* text, const std::uint32_t* edges,
                      std::uint32_t (&values)[kFieldsPerRecord]);
  // kRecordGroup records in a row, from `edges` on, into values[n]: bit n of
  // the result set when record n was read, where only the records before
  // the first refused one count.
  unsigned (*read_group)(const char* text, const std::uint32_t* edges,
                         std::uint32_t (*values)[kFieldsPerRecord]);
  // Learns the form of the record at `edges` and reads the record after it
  // by that form: false when the form cannot be learnt or the record does
  // not keep it.  nullptr in a kernel that reads no forms.
  bool (*read_by_form)(const char* text, const std::uint32_t* edges,
                       std::uint32_t (&values)[kFieldsPerRecord]);
  // The readers of one token that the kernel reads a record with when it
  // reads one token at a time: as scan_integer and scan_real (token_scan.h)
  // give, on every token.
  bool (*read_integer)(const char* p, int length, std::uint32_t& value);
  bool (*read_real)(const char* p, int length, ShortDecimal& decimal);
  // The longest token that read_record and read_group take.
  int longest_token;
};

// The kernels of this build, best first; the last, portable, runs anywhere.
std::span<const Kernel* const> built_kernels();

// The best built kernel that this processor runs.
const Kernel& best_kernel();

// Each kernel's entry, defined in its folder where the build has it.
extern const Kernel kAvx512Kernel;
extern const Kernel kAvx2Kernel;
extern const Kernel kSse42Kernel;
extern const Kernel kPortableKernel;

}  // namespace morvalde
