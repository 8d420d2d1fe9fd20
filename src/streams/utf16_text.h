// UTF-16 text as the reading rules see it: each 16-bit unit below 128 is
// that ASCII character; every other unit, and a last odd byte, is a
// character that is neither white space nor part of any token.  So a file
// saved as UTF-16 (Windows PowerShell's `>` and Out-File) reads as the
// same text saved as ASCII would.
#pragma once

#include <cstddef>

namespace morvalde {

enum class Utf16Order { kNone, kLittleEndian, kBigEndian };

// A byte order mark's length: FF FE (little-endian) or FE FF (big-endian).
inline constexpr std::size_t kByteOrderMarkSize = 2;

// The character that stands for a unit of 128 or more, and for a last odd
// byte: the reading rules take any byte of 128 or more as neither white
// space nor part of a token.
inline constexpr char kOtherCharacter = '\x80';

// The byte order that a mark at the start of the `size` bytes at `bytes`
// gives, or kNone when they do not begin with one.
Utf16Order utf16_order(const unsigned char* bytes, std::size_t size);

// Turns the `units` 16-bit units of `order` (not kNone) at `in` into as
// many characters at `out`.  `out` may be `in` or lie before it: the units
// are read ahead of the characters written, so it works in place.
void narrow_utf16(const unsigned char* in, std::size_t units, char* out, Utf16Order order);

}  // namespace morvalde
