#include "record/result_record.h"

#include <algorithm>
#include <bit>

#include "number/decimal_number.h"
#include "number/decimal_to_binary32.h"
#include "streams/output_stream.h"
#include "tokens/token_index.h"
#include "tokens/token_scan.h"

namespace morvalde {
namespace {

// Space, and tab, LF, VT, FF, CR (9 to 13).
constexpr bool is_white_space(int c) { return c == ' ' || (c >= 9 && c <= 13); }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
// What may stand right after a record's last token: white space, the end of
// the input (-1), or the sign or digit of the next record's first integer.
constexpr bool may_follow_record(int c) {
  return c < 0 || is_white_space(c) || may_begin_integer(c);
}

}  // namespace

void encode_entry(const ResultRecord& record, unsigned char* entry) {
  std::uint32_t values[kFieldsPerRecord];
  for (int i = 0; i < 4; ++i) values[i] = static_cast<std::uint32_t>(record.head[i]);
  for (int row = 0; row < 3; ++row) {
    values[4 + 3 * row] = std::bit_cast<std::uint32_t>(record.a[row]);
    values[5 + 3 * row] = std::bit_cast<std::uint32_t>(record.b[row]);
    values[6 + 3 * row] = std::bit_cast<std::uint32_t>(record.c[row]);
  }
  values[13] = std::bit_cast<std::uint32_t>(record.tail[0]);
  values[14] = std::bit_cast<std::uint32_t>(record.tail[1]);
  store_entry(values, entry);
}

void ResultTextReader::read_header(char* line, int limit) {
  int taken = 0;
  while (taken < limit - 1) {
    int c = peek();
    if (c < 0) break;
    input_.advance();
    if (c == '\r' && look() == '\n') {
      input_.advance();
      c = '\n';
    }
    line[taken++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (limit > 0) line[taken] = '\0';
  on_header_line_ = limit > 1 && taken == limit - 1 && line[taken - 1] != '\n';
}

// Runs over the buffer directly and looks for more input only at its end: a
// run of white space, or of other characters, may cross megabytes.
template <class Skip>
int ResultTextReader::skip_while(Skip skip) {
  for (;;) {
    const char* p = input_.position();
    const char* const end = input_.end();
    while (p < end && skip(static_cast<unsigned char>(*p))) ++p;
    input_.advance_to(p);
    if (p < end) return static_cast<unsigned char>(*p);
    if (!input_.refill()) {
      end_of_input_ = true;
      return -1;
    }
  }
}

int ResultTextReader::skip_white_space() { return skip_while(is_white_space); }

void ResultTextReader::skip_white_space_on_header_line() {
  if (skip_while([](int c) { return c != '\n' && is_white_space(c); }) != '\n') return;
  on_header_line_ = false;
  skip_white_space();
}

void ResultTextReader::discard_token() {
  skip_while([](int c) { return !is_white_space(c); });
}

void ResultTextReader::discard_line() {
  skip_while([](int c) { return c != '\n'; });
}

int ResultTextReader::read_field(std::int32_t& value) {
  int c = skip_white_space();
  if (c < 0) return -1;
  const bool negative = c == '-';
  if (c == '+' || c == '-') {
    input_.advance();
    c = peek();
    if (c < 0) return -1;
  }
  if (!is_digit(c)) {
    discard_token();
    return 0;
  }
  std::uint32_t magnitude = 0;  // wraps modulo 2^32
  do {
    magnitude = magnitude * 10 + static_cast<std::uint32_t>(c - '0');
    input_.advance();
    c = peek();
  } while (is_digit(c));
  value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
  return 1;
}

int ResultTextReader::read_field(float& value) {
  int c = skip_white_space();
  if (c < 0) return -1;
  DecimalNumber number;
  number.negative = c == '-';
  if (c == '+' || c == '-') {
    input_.advance();
    c = peek();
  }
  bool any_digit = false;
  for (; is_digit(c); c = peek()) {
    number.push_digit(static_cast<unsigned>(c - '0'), false);
    any_digit = true;
    input_.advance();
  }
  if (c == '.') {
    input_.advance();
    for (c = peek(); is_digit(c); c = peek()) {
      number.push_digit(static_cast<unsigned>(c - '0'), true);
      any_digit = true;
      input_.advance();
    }
  }
  if (!any_digit) {
    if (c < 0) return -1;
    discard_token();
    return 0;
  }
  if (c == 'e' || c == 'E') {
    input_.advance();
    c = peek();
    const bool negative_exponent = c == '-';
    if (c == '+' || c == '-') {
      input_.advance();
      c = peek();
    }
    std::int64_t exponent = 0;
    for (; is_digit(c); c = peek()) {
      if (exponent < kExponentLimit) exponent = exponent * 10 + (c - '0');
      input_.advance();
    }
    number.exponent += negative_exponent ? -exponent : exponent;
  }
  value = std::bit_cast<float>(decimal_to_binary32(number));
  return 1;
}

ResultTextReader::ResultTextReader(InputStream& input, const Kernel& kernel)
    : input_(input),
      kernel_(kernel),
      token_edges_(new std::uint32_t[token_index_room(kMaxStretch)]) {}

std::size_t ResultTextReader::convert_in_buffer(OutputStream& output) {
  if (refused_here_) {
    refused_here_ = false;  // the record it stopped at is the next pass's
    return 0;
  }
  if (passes_to_stand_aside_ > 0) {
    --passes_to_stand_aside_;
    return 0;
  }
  if (input_.read_available() < kMaxStretch) input_.top_up(kMaxStretch);
  // Only tokens with white space after them inside the data are taken: one
  // that runs to the end of the data may go on in the next block, or end
  // the input.  The padding after the data covers the readers' reach.  The
  // data need not have been searched for 0x1A: the kernel looks for it.
  const char* const text = input_.position();
  std::uint32_t* const edges = token_edges_.get();
  std::size_t size = std::min(input_.read_available(), stretch_) / 64 * 64;
  std::size_t count;
  bool end_of_text = false;
  std::size_t records = kernel_.convert_stretch(text, size, edges, count, end_of_text, output,
                                                stretch_memory_);
  if (end_of_text) {
    // The input ends at a 0x1A in the stretch: once it is cut there, the
    // stretch before the cut is taken.
    input_.search_rest();
    size = std::min(input_.read_available(), stretch_) / 64 * 64;
    records = kernel_.convert_stretch(text, size, edges, count, end_of_text, output,
                                      stretch_memory_);
  }
  input_.searched_to(text + size);
  const std::size_t taken = records * kFieldsPerRecord;
  if (taken > 0) input_.advance_to(text + edges[2 * taken - 1]);
  const bool refused = taken + kFieldsPerRecord <= count;
  stretch_ = refused ? kMinStretch : std::min(2 * stretch_, kMaxStretch);
  if (refused && records == 0) {
    passes_to_stand_aside_ = next_pause_;
    next_pause_ = std::min(2 * next_pause_, kMaxPause);
  } else if (records > 0) {
    next_pause_ = 1;
    refused_here_ = refused;
  }
  if (records > 0) on_header_line_ = false;
  if (refused_here_ && !may_begin_integer(text[edges[2 * taken]])) {
    // The next pass would spoil at once, its first field read finding no
    // integer at that token: its word is discarded and the pass ended
    // here, as read_record would, and the fast path goes on after it.
    const std::uint64_t spoil = input_.offset_of(text + edges[2 * taken]);
    input_.advance_to(text + edges[2 * taken + 1]);
    discard_spoiled_pass(1, spoil);
    refused_here_ = false;
  }
  return records;
}

int ResultTextReader::read_field_of(ResultRecord& record, int i) {
  if (i < 4) return read_field(record.head[i]);
  if (i < 13) {
    float* const columns[3] = {record.a, record.b, record.c};
    return read_field(columns[(i - 4) % 3][(i - 4) / 3]);
  }
  return read_field(record.tail[i - 13]);
}

bool ResultTextReader::read_record(ResultRecord& record) {
  int tally = 0;
  int words = 0;  // the word the reads stand in, counted from 1
  for (int i = 0; i < kFieldsPerRecord; ++i) {
    // A read that starts at white space starts a new word; the first read
    // stands in the first word wherever the pass begins.
    const int c = look();
    if (c >= 0 && is_white_space(c)) {
      ++words;
      if (on_header_line_) skip_white_space_on_header_line();
    } else if (words == 0) {
      words = 1;
    }
    // Where the read's token begins: the spoiling character if it fails.
    const std::uint64_t start = skip_white_space() < 0 ? 0 : input_.offset();
    const int result = read_field_of(record, i);
    if (result < 0) break;  // the input has ended: every later read gives -1 too
    if (result == 0) {
      // The read has discarded the rest of its word.
      discard_spoiled_pass(words, start);
      return false;
    }
    tally += result;
  }
  const bool complete = tally == kFieldsPerRecord;
  if (complete && !may_follow_record(look())) {
    const std::uint64_t glued = input_.offset();
    discard_token();
    discard_spoiled_pass(words, glued);
    return false;
  }
  on_header_line_ = false;
  return complete;
}

void ResultTextReader::discard_spoiled_pass(int words, std::uint64_t spoil) {
  if (on_header_line_) {
    on_header_line_ = false;
    discard_line();
    return;
  }
  if (const std::uint64_t line = line_finder_.line_after(input_, spoil);
      line != RecordLineFinder::kNone) {
    input_.advance_to(input_.at_offset(line));
    // A line of fifteen words that begins as a number does is most likely a
    // record: the fast path tries it even while standing aside.  (The line
    // holds words, so the search stops inside the data.)
    const char* first = input_.position();
    while (is_white_space(static_cast<unsigned char>(*first))) ++first;
    if (may_begin_integer(*first)) passes_to_stand_aside_ = 0;
    return;
  }
  for (; words < kFieldsPerRecord; ++words) {
    if (skip_white_space() < 0) return;
    discard_token();
  }
}

void convert_results(ResultTextReader& reader, OutputStream& output,
                     char* line) {
  ResultRecord record;
  reader.read_header(line, kHeaderLimit);
  while (!reader.end_of_input() && output.error() == 0) {
    if (reader.convert_in_buffer(output) > 0) continue;
    // A pass that ran into the end of the input is not written even when it
    // stored all fifteen values: its last number may have been cut short.
    if (reader.read_record(record) && !reader.end_of_input())
      encode_entry(record, output.claim(kEntrySize));
  }
}

}  // namespace morvalde
