#include "record/record_line_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "record/entry_layout.h"
#include "tokens/byte_classes.h"

namespace morvalde {

RecordLineFinder::RecordLineFinder() : pairs_(new std::uint64_t[kMaxPairs]) {}

std::uint64_t RecordLineFinder::line_after(InputStream& input, std::uint64_t spoil) {
  resume_or_restart(spoil, input.offset());
  if (phase_ != Phase::kFound) scan(input, spoil);
  if (phase_ != Phase::kFound) return kNone;
  const std::uint64_t characters = found_end_ - spoil - pairs_after(spoil);
  return characters <= kReach ? found_start_ : kNone;
}

void RecordLineFinder::restart(std::uint64_t spoil, std::uint64_t here) {
  active_ = true;
  origin_ = spoil;
  // What lies between the spoil and `here` is the rest of its word: no line
  // end, no CR.
  scanned_to_ = here;
  previous_cr_ = false;
  phase_ = Phase::kSpoilLine;
  first_pair_ = pair_count_ = 0;
}

void RecordLineFinder::resume_or_restart(std::uint64_t spoil, std::uint64_t here) {
  if (!active_ || spoil < origin_ || spoil >= scanned_to_ || scanned_to_ < here) {
    restart(spoil, here);
    return;
  }
  switch (phase_) {
    case Phase::kSpoilLine:
      break;  // no line end between the old spoil and this one: the same line
    case Phase::kLaterLines:
      // On a line counted before, the lines counted after it stand; on the
      // line being counted, the lines after it are yet to be seen.
      if (spoil >= line_start_) phase_ = Phase::kSpoilLine;
      break;
    case Phase::kFound:
      if (spoil < found_start_) break;  // still the first line after the spoil's
      // The spoil is on the line found: the search goes on after it.
      if (found_at_end_of_input_) {
        phase_ = Phase::kSpoilLine;  // nothing after it
      } else {
        phase_ = Phase::kLaterLines;
        line_start_ = scanned_to_;
        words_ = 0;
        in_word_ = false;
      }
      break;
  }
  origin_ = spoil;
}

void RecordLineFinder::note_pair(std::uint64_t line_feed) {
  pairs_[(first_pair_ + pair_count_) % kMaxPairs] = line_feed;
  ++pair_count_;
}

std::size_t RecordLineFinder::pairs_after(std::uint64_t spoil) {
  while (pair_count_ > 0 && pairs_[first_pair_] <= spoil) {
    first_pair_ = (first_pair_ + 1) % kMaxPairs;
    --pair_count_;
  }
  return pair_count_;
}

void RecordLineFinder::scan(InputStream& input, std::uint64_t spoil) {
  const std::uint64_t limit = spoil + kReachBytes;
  if (scanned_to_ >= limit) return;
  // Pairs noted before this spoil are no longer wanted: room for the new.
  pairs_after(spoil);
  input.look_ahead(static_cast<std::size_t>(limit - input.offset()));
  const std::uint64_t data_end = input.offset_of(input.end());
  const std::uint64_t to = std::min(limit, data_end);
  // The characters from the stream's position on, by their offsets.
  const std::uint64_t here = input.offset();
  const char* const data = input.position();
  const auto text = [&](std::uint64_t o) { return data + (o - here); };
  while (scanned_to_ < to && phase_ == Phase::kSpoilLine) {
    const char* const from = text(scanned_to_);
    const void* found = std::memchr(from, '\n', static_cast<std::size_t>(to - scanned_to_));
    if (found == nullptr) {
      previous_cr_ = *text(to - 1) == '\r';
      scanned_to_ = to;
      break;
    }
    const std::uint64_t line_feed = input.offset_of(static_cast<const char*>(found));
    if (line_feed > scanned_to_ ? *text(line_feed - 1) == '\r' : previous_cr_) note_pair(line_feed);
    phase_ = Phase::kLaterLines;
    line_start_ = scanned_to_ = line_feed + 1;
    words_ = 0;
    in_word_ = false;
    previous_cr_ = false;
  }
  if (phase_ == Phase::kLaterLines) scan_later_lines(text(scanned_to_), scanned_to_, to);
  // The input's last line may end without a line feed.
  const bool at_end_of_input = input.exhausted() && to == data_end;
  if (phase_ == Phase::kLaterLines && at_end_of_input && scanned_to_ == to &&
      words_ == kFieldsPerRecord) {
    phase_ = Phase::kFound;
    found_start_ = line_start_;
    found_end_ = to - 1;
    found_at_end_of_input_ = true;
  }
}

void RecordLineFinder::scan_later_lines(const char* text, std::uint64_t from, std::uint64_t to) {
  // 64 characters at a time, as masks: the words that begin in them, the
  // line feeds and the CR LF pairs.  A chunk may reach past `to` into the
  // data or the zero padding after it; those bits are dropped.
  for (std::uint64_t at = from; at < to; at += 64) {
    const char* const chunk = text + (at - from);
    const auto n = static_cast<int>(std::min<std::uint64_t>(64, to - at));
    const std::uint64_t valid = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    const LineMasks masks = line_masks64(chunk);
    const std::uint64_t space = masks.space;
    const std::uint64_t carriage_returns = masks.carriage_return;
    std::uint64_t line_feeds = masks.line_feed & valid;
    std::uint64_t starts = ~space & (space << 1 | std::uint64_t{!in_word_}) & valid;
    const std::uint64_t pairs = line_feeds & (carriage_returns << 1 | std::uint64_t{previous_cr_});
    while (line_feeds != 0) {
      const int place = std::countr_zero(line_feeds);
      const std::uint64_t before = (std::uint64_t{1} << place) - 1;
      words_ = std::min(words_ + std::popcount(starts & before), kFieldsPerRecord + 1);
      starts &= ~before;
      const std::uint64_t end = at + static_cast<std::uint64_t>(place);
      if (pairs >> place & 1) note_pair(end);
      if (words_ == kFieldsPerRecord) {
        phase_ = Phase::kFound;
        found_start_ = line_start_;
        found_end_ = end;
        found_at_end_of_input_ = false;
        scanned_to_ = end + 1;
        previous_cr_ = false;
        return;
      }
      line_start_ = end + 1;
      words_ = 0;
      line_feeds &= line_feeds - 1;
    }
    words_ = std::min(words_ + std::popcount(starts), kFieldsPerRecord + 1);
    in_word_ = !(space >> (n - 1) & 1);
    previous_cr_ = carriage_returns >> (n - 1) & 1;
  }
  scanned_to_ = to;
}

}  // namespace morvalde
