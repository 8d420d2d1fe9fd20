// The line rule: where reading goes on after a spoiled pass.  When records
// stand one to a line, an odd line (units, a repeated header, a note, a
// record with an unreadable field) should cost only itself, whatever its
// number of words.  So a spoiled pass goes on at the first later line that
// holds exactly fifteen words, when one ends near enough; otherwise the
// reader counts words as for records spread over lines.
#pragma once

#include <cstdint>
#include <memory>

#include "streams/input_stream.h"

namespace morvalde {

class RecordLineFinder {
 public:
  // The characters after the spoiling one within which that line must end
  // (its line feed, or its last character where the input ends without
  // one); a CR LF pair counts as one character.
  static constexpr std::uint64_t kReach = 8192;
  static constexpr std::uint64_t kNone = UINT64_MAX;

  RecordLineFinder();

  // `spoil` is the offset of the character that spoiled the pass; `input`
  // stands after it, in its word (what lies between is neither white space
  // nor a line end).  Returns the offset of the first line after the one
  // that holds the spoil with exactly fifteen words, when that line ends
  // within kReach characters after the spoil; kNone otherwise.  Looks
  // ahead in `input` without taking anything.
  //
  // Calls come with spoils in increasing order, and what one call learnt
  // of the lines ahead serves the next: where the next line feed stands,
  // which later lines were counted, and the line found.  So no character
  // is scanned more than twice, however many passes spoil.
  std::uint64_t line_after(InputStream& input, std::uint64_t spoil);

 private:
  // Bytes past the spoil beyond which no line can end within kReach
  // characters: a character is at most two bytes (CR LF).
  static constexpr std::uint64_t kReachBytes = 2 * kReach + 1;
  // CR LF pairs between the spoil and the end of the scan: at most one per
  // two bytes of kReachBytes.
  static constexpr std::size_t kMaxPairs = kReach + 2;

  enum class Phase {
    kSpoilLine,   // looking for the end of the spoil's line
    kLaterLines,  // counting the words of the lines after it
    kFound,       // the first of those with fifteen words is known
  };

  // Keeps what was learnt when it still holds for `spoil`, and otherwise
  // starts again at `here`, the stream's position.
  void resume_or_restart(std::uint64_t spoil, std::uint64_t here);
  void restart(std::uint64_t spoil, std::uint64_t here);
  // Scans on from scanned_to_ up to the reach of `spoil`, or to the line
  // found.
  void scan(InputStream& input, std::uint64_t spoil);
  // Counts the words of the lines in [from, to), whose characters begin at
  // `text`.
  void scan_later_lines(const char* text, std::uint64_t from, std::uint64_t to);
  void note_pair(std::uint64_t line_feed);
  // The CR LF pairs noted after `spoil`.
  std::size_t pairs_after(std::uint64_t spoil);

  bool active_ = false;
  std::uint64_t origin_ = 0;      // the spoil the scan began from
  std::uint64_t scanned_to_ = 0;  // every character before it was scanned
  bool previous_cr_ = false;      // the character before scanned_to_ is CR
  Phase phase_ = Phase::kSpoilLine;
  // kLaterLines: the line being counted.
  std::uint64_t line_start_ = 0;
  int words_ = 0;
  bool in_word_ = false;
  // kFound: the line, from its first character to its line feed (or its
  // last character, at the end of the input).
  std::uint64_t found_start_ = 0;
  std::uint64_t found_end_ = 0;
  bool found_at_end_of_input_ = false;
  // The line feeds of the CR LF pairs scanned, oldest first, in a ring.
  std::unique_ptr<std::uint64_t[]> pairs_;
  std::size_t first_pair_ = 0;
  std::size_t pair_count_ = 0;
};

}  // namespace morvalde
