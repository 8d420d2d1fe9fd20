#include "reference_reader.h"

#include <cstdint>
#include <string>

#include "exact_reference.h"

namespace morvalde::testing {
namespace {

// A file that begins with a UTF-16 byte order mark, as the characters its
// units stand for: those below 128 as themselves, all others and a last
// odd byte as 0x80, a character of no token and no white space.
std::string characters_of(const std::string& file) {
  if (file.size() < 2) return file;
  const auto b0 = static_cast<unsigned char>(file[0]), b1 = static_cast<unsigned char>(file[1]);
  const bool little = b0 == 0xFF && b1 == 0xFE, big = b0 == 0xFE && b1 == 0xFF;
  if (!little && !big) return file;
  std::string text;
  for (std::size_t i = 2; i < file.size(); i += 2) {
    if (i + 1 == file.size()) {
      text += '\x80';
      break;
    }
    const unsigned first = static_cast<unsigned char>(file[i]);
    const unsigned second = static_cast<unsigned char>(file[i + 1]);
    const unsigned unit = little ? second << 8 | first : first << 8 | second;
    text += unit < 128 ? static_cast<char>(unit) : '\x80';
  }
  return text;
}

class Reader {
 public:
  // The input ends at the first 0x1A character.
  explicit Reader(const std::string& file) : text_(characters_of(file)) {
    text_ = text_.substr(0, text_.find('\x1A'));
  }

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
    for (std::size_t i = from; i < to; ++i)
      if (!space(static_cast<unsigned char>(text_[i])) &&
          (i == from || space(static_cast<unsigned char>(text_[i - 1]))))
        ++words;
    return words;
  }
  void discard_line() {
    while (peek() >= 0 && peek() != '\n') take();
  }
  void seek(std::size_t at) { at_ = at; }
  // Where the token of the last field read began, after its white space.
  std::size_t token_start() const { return token_start_; }

  // The line rule: the start of the first line after the one holding the
  // character at `spoil` that has exactly fifteen words, if that line ends
  // (its line feed, or its last character at the end of the input) within
  // 8192 characters after the spoil, a CR LF pair counting as one; npos
  // otherwise.
  std::size_t record_line_after(std::size_t spoil) const {
    const std::size_t spoil_line_end = text_.find('\n', spoil);
    if (spoil_line_end == std::string::npos) return std::string::npos;
    for (std::size_t start = spoil_line_end + 1; start < text_.size();) {
      const std::size_t line_feed = text_.find('\n', start);
      const std::size_t last = line_feed == std::string::npos ? text_.size() - 1 : line_feed;
      if (words_in(start, last + 1) == 15) {
        std::size_t characters = 0;
        for (std::size_t i = spoil + 1; i <= last; ++i)
          if (!(text_[i] == '\r' && i + 1 <= last && text_[i + 1] == '\n')) ++characters;
        return characters <= 8192 ? start : std::string::npos;
      }
      if (line_feed == std::string::npos) break;
      start = line_feed + 1;
    }
    return std::string::npos;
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
    token_start_ = at_;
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
    while (digit(peek())) {
      v = v * 10 + static_cast<std::uint32_t>(peek() - '0');
      take();
    }
    value = negative ? 0u - v : v;
    return 1;
  }

  int real(std::uint32_t& value) {
    if (!skip()) return -1;
    token_start_ = at_;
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
  std::size_t token_start_ = 0;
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
    std::size_t spoil = 0;  // the character that spoiled the pass
    for (int i = 0; i < 15 && !spoiled; ++i) {
      const int result = i < 4 ? reader.integer(fields[i]) : reader.real(fields[i]);
      spoiled = result == 0;
      spoil = reader.token_start();
      tally += result;
    }
    if (!spoiled && tally == 15) {
      const int c = reader.look();
      spoiled = !(c < 0 || Reader::space(c) || c == '+' || c == '-' || Reader::digit(c));
      spoil = reader.at();
    }
    if (spoiled) {
      reader.discard();  // the rest of the word the pass stopped in
      if (first && header_cut && !reader.line_feed_in(header_end, reader.at())) {
        reader.discard_line();
      } else if (const std::size_t line = reader.record_line_after(spoil);
                 line != std::string::npos) {
        reader.seek(line);
      } else {
        for (int words = reader.words_in(start, reader.at()); words < 15 && reader.skip(); ++words)
          reader.discard();
      }
      continue;
    }
    if (tally == 15 && !reader.end())
      for (std::uint32_t v : fields) append(out, v);
  }
  return out;
}

}  // namespace morvalde::testing
