// The kernels: each finds the tokens of a stretch of text and reads the
// records they make with the instructions of one class of processor.  The
// algorithm shared by the one-token kernels is in record_tokens.h; each
// kernel is a folder named after its instruction set; kernels.cpp holds the
// one list of those built, best first, from which the best that the
// processor runs is chosen once, at the first call of best_kernel().
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kernels/record_layout.h"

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

// Finds the tokens of the `size` bytes at `text` (a multiple of 64, with
// InputStream::kPadding readable bytes after it) and stores their edges in
// `edges` (token_index_room(size) entries: token i from text + edges[2i] to
// the white space at text + edges[2i + 1]) and in `count` the number of
// tokens that end inside the text.  Then converts the records of fifteen
// tokens they make, in order, appending each entry to `output`, and returns
// the number of records taken before the first it refuses: one with a
// token that its field reads would not read whole as a common number.
// `memory` is the converter's own from the stretch before.  When the text
// holds a 0x1A byte, which ends the input, it sets `end_of_text` and takes
// nothing (returns 0, `count` unspecified); it leaves `end_of_text` alone
// otherwise.
using StretchConverter = std::size_t (*)(const char* text, std::size_t size,
                                         std::uint32_t* edges, std::size_t& count,
                                         bool& end_of_text, OutputStream& output,
                                         StretchMemory& memory);

struct Kernel {
  const char* name;         // "avx512", "avx2", "sse42" or "portable"
  bool (*runs_here)();      // whether this processor has its instructions
  StretchConverter convert_stretch;
};

// The kernels of this build, best first; the last, portable, runs anywhere.
std::span<const Kernel> built_kernels();

// The best built kernel that this processor runs.
const Kernel& best_kernel();

// Each kernel's entry points, defined in its folder.
bool portable_runs_here();
std::size_t convert_stretch_portable(const char*, std::size_t, std::uint32_t*, std::size_t&,
                                     bool&, OutputStream&, StretchMemory&);
bool sse42_runs_here();
std::size_t convert_stretch_sse42(const char*, std::size_t, std::uint32_t*, std::size_t&,
                                  bool&, OutputStream&, StretchMemory&);
bool avx2_runs_here();
std::size_t convert_stretch_avx2(const char*, std::size_t, std::uint32_t*, std::size_t&,
                                 bool&, OutputStream&, StretchMemory&);
bool avx512_runs_here();
std::size_t convert_stretch_avx512(const char*, std::size_t, std::uint32_t*, std::size_t&,
                                   bool&, OutputStream&, StretchMemory&);

}  // namespace morvalde
