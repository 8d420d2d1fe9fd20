#include "run/printable_text.h"

#include <cstddef>

namespace morvalde {
namespace {

// The length of the well-formed UTF-8 sequence of two bytes or more at
// text[i], or 0 when there is none: the lead byte gives the length, every
// further byte is 10xxxxxx, and overlong forms, UTF-16 surrogates and
// values above U+10FFFF are refused (the table of well-formed sequences in
// the Unicode standard, chapter 3).
std::size_t utf8_sequence(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) -> unsigned {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
  };
  const unsigned lead = byte(0);
  std::size_t length;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  return length;
}

void append_octal(std::string& out, unsigned char c) {
  out += '\\';
  out += static_cast<char>('0' + (c >> 6));
  out += static_cast<char>('0' + ((c >> 3) & 7));
  out += static_cast<char>('0' + (c & 7));
}

}  // namespace

std::string printable(std::string_view text) {
  static constexpr char kNamed[] = "abtnvfr";  // \a (7) to \r (13)
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
    } else if (c >= 7 && c <= 13) {
      out += '\\';
      out += kNamed[c - 7];
      ++i;
    } else if (const std::size_t n = utf8_sequence(text, i); n > 0) {
      // A character beyond ASCII; the C1 controls are C2 80 to C2 9F.
      const bool control = c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
      for (std::size_t k = i; k < i + n; ++k) {
        if (control) {
          append_octal(out, static_cast<unsigned char>(text[k]));
        } else {
          out += text[k];
        }
      }
      i += n;
    } else {
      append_octal(out, c);
      ++i;
    }
  }
  return out;
}

}  // namespace morvalde
