/*
 * Walks the text with one cursor, a character at a time: a header read once, then passes of four
 * integers and eleven reals. Both field reads answer 1 for a value stored, 0 for text that is no
 * number and -1 at the end, and the sum over a pass helps decide whether its 60 bytes are written.
 * Peeking past the last character sets the end indicator for good, and that ends the passes.
 */
#include "reference_reader.h"

#include <cstdint>
#include <string>

#include "exact_reference.h"

namespace morvalde::testing {
namespace {

class Reader {
 public:
  // The input ends at the first 0x1A byte.
  explicit Reader(const std::string& text) : text_(text.substr(0, text.find('\x1A'))) {}

  bool end() const { return end_; }

  // The next character, or -1 (and the indicator set) when none is left.
  int peek() {
    if (at_ >= text_.size()) {
      end_ = true;
      return -1;
    }
    // The cast keeps a 0xFF byte at 255, apart from the -1 that means the end.
    return static_cast<unsigned char>(text_[at_]);
  }
  void take() { ++at_; }

  // True when the header read stops at its limit of 1022 characters,
  // before the end of the line.
  bool header() {
    for (int taken = 0; taken < 1022; ++taken) {
      int c = peek();
      if (c < 0) return false;
      take();
      // CR LF counts as one of the 1022. The test reads text_ directly, so a CR at the very end
      // does not set the indicator yet.
      if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') {
        take();
        c = '\n';
      }
      if (c == '\n') return false;
    }
    return true;
  }

  std::size_t at() const { return at_; }
  // The next character, or -1, without setting the indicator.
  int look() const { return at_ < text_.size() ? static_cast<unsigned char>(text_[at_]) : -1; }
  bool line_feed_in(std::size_t from, std::size_t to) const {
    return text_.find('\n', from) < to;
  }
  // The words (runs of characters other than white space) that meet
  // [from, to).
  int words_in(std::size_t from, std::size_t to) const {
    int words = 0;
    // A word already begun before `from` counts too: in "ab cd", [1, 5) meets two words.
    for (std::size_t i = from; i < to; ++i)
      if (!space(static_cast<unsigned char>(text_[i])) &&
          (i == from || space(static_cast<unsigned char>(text_[i - 1]))))
        ++words;
    return words;
  }
  void discard_line() {
    while (peek() >= 0 && peek() != '\n') take();
  }

  static bool space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
  static bool digit(int c) { return c >= '0' && c <= '9'; }

  // Skips white space; false at the end of the input.
  bool skip() {
    while (peek() >= 0 && space(peek())) take();
    return peek() >= 0;
  }
  void discard() {
    while (peek() >= 0 && !space(peek())) take();
  }

  int integer(std::uint32_t& value) {
    if (!skip()) return -1;
    bool negative = false;
    if (peek() == '+' || peek() == '-') {
      negative = peek() == '-';
      take();
    }
    if (peek() < 0) return -1;
    if (!digit(peek())) {
      discard();
      return 0;
    }
    std::uint32_t v = 0;
    // Wraps modulo 2^32, so 4294967303 gives 7. Digits that run to the end of the text set the
    // indicator here.
    while (digit(peek())) {
      v = v * 10 + static_cast<std::uint32_t>(peek() - '0');
      take();
    }
    value = negative ? 0u - v : v;
    return 1;
  }

  int real(std::uint32_t& value) {
    if (!skip()) return -1;
    std::string token;
    if (peek() == '+' || peek() == '-') {
      token += static_cast<char>(peek());
      take();
    }
    bool any = false;
    while (digit(peek())) {
      token += static_cast<char>(peek());
      take();
      any = true;
    }
    if (peek() == '.') {
      token += '.';
      take();
      while (digit(peek())) {
        token += static_cast<char>(peek());
        take();
        any = true;
      }
    }
    if (!any) {
      if (peek() < 0) return -1;
      discard();
      return 0;
    }
    // The mark is taken even with no digits after it, so "2e 3" reads as 2 and then 3.
    if (peek() == 'e' || peek() == 'E') {
      token += 'e';
      take();
      if (peek() == '+' || peek() == '-') {
        token += static_cast<char>(peek());
        take();
      }
      while (digit(peek())) {
        token += static_cast<char>(peek());
        take();
      }
    }
    value = reference_binary32(token);
    return 1;
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
  bool end_ = false;
};

// Low byte first whatever the host's order: 0x3FC00000 becomes 00 00 C0 3F.
void append(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

}  // namespace

std::string reference_conversion(const std::string& text) {
  Reader reader(text);
  const bool header_cut = reader.header();
  const std::size_t header_end = reader.at();
  std::string out;
  std::uint32_t fields[15] = {};
  for (bool first = true; !reader.end(); first = false) {
    const std::size_t start = reader.at();
    int tally = 0;
    bool spoiled = false;
    for (int i = 0; i < 15 && !spoiled; ++i) {
      const int result = i < 4 ? reader.integer(fields[i]) : reader.real(fields[i]);
      spoiled = result == 0;
      tally += result;
    }
    if (!spoiled && tally == 15) {
      const int c = reader.look();
      // Fifteen values are not enough: "100x" or "1.5.2" in the last field spoils the pass, while
      // a sign may begin the next record.
      spoiled = !(c < 0 || Reader::space(c) || c == '+' || c == '-' || Reader::digit(c));
    }
    if (spoiled) {
      reader.discard();  // the rest of the word the pass stopped in
      // A first pass that failed inside an overlong header line drops the rest of that line, not
      // fifteen words.
      if (first && header_cut && !reader.line_feed_in(header_end, reader.at())) {
        reader.discard_line();
      } else {
        // Resumes after fifteen words counted from the pass's start: if the third word spoiled it,
        // twelve more are dropped.
        for (int words = reader.words_in(start, reader.at()); words < 15 && reader.skip(); ++words)
          reader.discard();
      }
      continue;
    }
    // A last number that touches the end of the text has set the indicator, so its record is left
    // out; one white space after it keeps it.
    if (tally == 15 && !reader.end())
      for (std::uint32_t v : fields) append(out, v);
  }
  return out;
}

}  // namespace morvalde::testing
