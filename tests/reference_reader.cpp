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
    return static_cast<unsigned char>(text_[at_]);
  }
  void take() { ++at_; }

  void header() {
    for (int taken = 0; taken < 1022; ++taken) {
      int c = peek();
      if (c < 0) return;
      take();
      if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') {
        take();
        c = '\n';
      }
      if (c == '\n') return;
    }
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

void append(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

}  // namespace

std::string reference_conversion(const std::string& text) {
  Reader reader(text);
  reader.header();
  std::string out;
  std::uint32_t fields[15] = {};
  while (!reader.end()) {
    int tally = 0;
    for (int i = 0; i < 15; ++i)
      tally += i < 4 ? reader.integer(fields[i]) : reader.real(fields[i]);
    if (tally == 15 && !reader.end())
      for (std::uint32_t v : fields) append(out, v);
  }
  return out;
}

}  // namespace morvalde::testing
