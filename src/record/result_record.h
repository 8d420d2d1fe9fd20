// The result record: its fifteen fields, the rules by which the text results
// file is read into it, and its 60-byte binary entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "kernels/kernel.h"
#include "record/entry_layout.h"
#include "record/record_line_finder.h"
#include "streams/input_stream.h"

namespace morvalde {

class OutputStream;

// Fifteen values.  Record order, the same in the text and the binary form:
// head[0..3], then the 3x3 table row by row (a[r], b[r], c[r] for r = 0, 1,
// 2), then tail[0..1].  Each column of the table is an array of its three
// rows.
struct ResultRecord {
  std::int32_t head[4] = {};
  float a[3] = {};
  float b[3] = {};
  float c[3] = {};
  float tail[2] = {};
};

// Its 60-byte entry (the layout in entry_layout.h).
void encode_entry(const ResultRecord& record, unsigned char* entry);

// The header read is given this limit, as a line read into a 1024-byte line
// buffer would be: it takes at most 1022 characters, the last place holding
// the terminating zero.
inline constexpr int kHeaderLimit = 1023;
inline constexpr std::size_t kLineBufferSize = 1024;

// Reads the text results file.  Its reading rules:
//  - a CR LF pair reads as one LF; a lone CR stays and is white space (CR
//    and LF are both white space, so only the header read must join pairs);
//  - a 0x1A byte ends the input (InputStream cuts the data there);
//  - white space is space, tab, LF, VT, FF and CR;
//  - the end-of-input indicator is set by any read that tries to take a
//    character when none is left, and then stays set.
class ResultTextReader {
 public:
  // The fast path converts with `kernel`: by default the best that the
  // processor runs; the tests and benchmarks choose each in turn.
  explicit ResultTextReader(InputStream& input, const Kernel& kernel = best_kernel());

  // Reads the first line into `line`: at most limit - 1 characters, up to
  // and including its line feed, CR LF counted as one; stores a terminating
  // zero.  Whatever is left of a longer line is read as record data.
  void read_header(char* line, int limit);

  // Field reads: skip white space, take the longest run of characters that
  // fits the field's token form, store its value.  Returns 1 when a value was
  // stored, -1 when the read ran into the end of the input with nothing
  // stored, and 0 when the characters at the read position begin no token of
  // the form: they are then discarded up to the next white space, and the
  // field keeps its value.
  //
  // Integer token: optional sign, one or more digits; the digits accumulate
  // modulo 2^32 and the sign is applied last.
  int read_field(std::int32_t& value);
  // Real token: optional sign, digits, optionally "." and digits, at least
  // one digit in all; then optionally e or E, an optional sign and digits
  // (an exponent without digits counts as 0).  The value is rounded to the
  // nearest binary32, exact ties to the smaller magnitude.
  int read_field(float& value);

  // One pass: the fifteen field reads in record order.  Returns true when
  // all fifteen stored a value (the tally, the sum of their results, is 15)
  // and the pass was not spoiled.
  //
  // A pass is spoiled when one of its field reads finds no token (result
  // 0), or when the fifteenth stores a value and the character after its
  // token could not follow a record: not white space, not the end of the
  // input, and not the sign or digit with which the next record's first
  // integer may be glued on.  Such text ("1.#INF00", "1,5", "1.0D+05")
  // begins with a readable number, so reading on field by field would put
  // every later record one token off.  A spoiled pass instead stops
  // reading fields and discards text up to where the next record should
  // begin, by the first of these rules that applies:
  //  - the first pass after a header line cut at the limit, spoiled while
  //    still on that line, discards the rest of the line: a long header of
  //    column names costs only itself;
  //  - the line rule (record_line_finder.h): when a line after the one
  //    holding the spoiling character has exactly fifteen words and the
  //    first such line ends within 8192 characters of it, everything up to
  //    that line is discarded, so that with records one to a line an odd
  //    line costs only itself;
  //  - otherwise words (runs of characters other than white space) are
  //    discarded until fifteen are covered, counted from the word in which
  //    the pass began: with records of fifteen words spread over lines, an
  //    unreadable field then costs its own record and no other.
  // The spoiling character is the first that the failed field read met
  // after white space (a sign included), or the one glued to the fifteenth
  // token.
  bool read_record(ResultRecord& record);

  // The fast path: passes over records that lie whole in the buffer and
  // hold only common tokens, each giving what its fifteen field reads would
  // (every field stored, the input not ended), its entry appended to
  // `output`.  Stops at the first record that needs the field reads, and
  // returns the number of records taken; 0 when the next pass must be made
  // with read_record.
  std::size_t convert_in_buffer(OutputStream& output);

  bool end_of_input() const { return end_of_input_; }

 private:
  // The next character without taking it, or -1 when none is left; -1 also
  // sets the indicator, as a read that meets the end does.
  int peek() {
    if (input_.available() == 0 && !input_.refill()) {
      end_of_input_ = true;
      return -1;
    }
    return static_cast<unsigned char>(*input_.position());
  }
  // The next character, or -1, without touching the indicator: a look ahead
  // that is not a read.
  int look() {
    if (input_.available() == 0 && !input_.refill()) return -1;
    return static_cast<unsigned char>(*input_.position());
  }
  // Skips the characters for which skip(c) is true; returns the first
  // character that ends the run, or -1 at the end.
  template <class Skip>
  int skip_while(Skip skip);
  // Skips white space; returns the first other character, or -1 at the end.
  int skip_white_space();
  // The same on the rest of a header line cut at its limit, noting the line
  // feed that ends it.
  void skip_white_space_on_header_line();
  // Discards characters up to the next white space or the end of the input.
  void discard_token();
  // Discards characters up to the next line feed or the end of the input.
  void discard_line();
  // Discards the rest of a spoiled pass (see read_record), which stands in
  // its word number `words`, counted from 1, and was spoiled by the
  // character at offset `spoil`.
  void discard_spoiled_pass(int words, std::uint64_t spoil);
  // The field read of field i of the record, in record order.
  int read_field_of(ResultRecord& record, int i);

  // The most and the least text the fast path takes at once, multiples of
  // 64.  It takes the most while every record it meets is of common tokens:
  // the tokens of the record cut at the end are found twice, which costs
  // little against many records.  After a record that needs the field
  // reads it takes the least, about one record, and doubles from there, so
  // that input where most records need the field reads is not searched for
  // tokens far ahead again and again.  When even the first record needs
  // them, the fast path stands aside for the next passes, 1, 2, 4 and up to
  // kMaxPause of them while that goes on.
  static constexpr std::size_t kMaxStretch = 16384;
  static constexpr std::size_t kMinStretch = 256;
  static constexpr int kMaxPause = 64;

  InputStream& input_;
  const Kernel& kernel_;
  bool end_of_input_ = false;
  // True from a header read cut at its limit, before a line feed, until the
  // end of the first pass or the first line feed it skips.
  bool on_header_line_ = false;
  std::size_t stretch_ = kMaxStretch;
  int passes_to_stand_aside_ = 0;
  int next_pause_ = 1;
  // The fast path took records and then stopped at one it refuses, where
  // the next pass begins: that pass is left to the field reads at once.
  bool refused_here_ = false;
  // Where the fast path's tokens start and end, as offsets into its text,
  // each token's start and end in turn.
  std::unique_ptr<std::uint32_t[]> token_edges_;
  // The kernel's memory from one stretch to the next.
  StretchMemory stretch_memory_;
  // The line rule's look ahead, which remembers what it saw.
  RecordLineFinder line_finder_;
};

// The conversion proper: reads the header line into `line` (at least
// kLineBufferSize bytes) and discards it, then makes passes of fifteen field
// reads while the end-of-input indicator is clear, appending one entry to
// `output` for each pass whose tally is 15 and after which the input has not
// ended.  Stops early when a write fails.
void convert_results(ResultTextReader& reader, OutputStream& output,
                     char* line);

}  // namespace morvalde
