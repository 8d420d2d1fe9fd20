// Finding the tokens of a stretch of text: the runs of characters other than
// white space, each by the offsets of its first character and of the white
// space after it.  The text is classified 64 bytes at a time and the token
// edges taken from the mask with bit operations, so that the place of a
// token never waits on the reading of the one before it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "byte_classes.h"

namespace morvalde {

// Room index_tokens needs in each of its arrays for a stretch of `size`
// bytes: a token and the white space after it take two bytes at least, and
// up to sixteen more offsets are written past the last one (eight here,
// sixteen by the wide reader's index).
constexpr std::size_t token_index_room(std::size_t size) { return size / 2 + 1 + 16; }

namespace token_index_detail {

// The place of the lowest set bit of a nonzero `bits`; 63 for zero.  The
// top bit makes the value nonzero, so that no test for zero is needed.
[[gnu::always_inline]] inline std::uint32_t lowest_place(std::uint64_t bits) {
  return static_cast<std::uint32_t>(std::countr_zero(bits | std::uint64_t{1} << 63));
}

// Appends base + the place of each set bit of `bits`, lowest first, to
// out[n...], and advances n.  Eight places are written whether or not there
// are that many (the rest is garbage past the new n): one round without a
// branch takes the common count of tokens in 64 bytes.
[[gnu::always_inline]] inline void append_places(std::uint64_t bits, std::uint32_t base,
                                                 std::uint32_t* out, std::size_t& n) {
  const int count = std::popcount(bits);
  std::uint32_t* at = out + n;
  for (int i = 0; i < 8; ++i) {
    at[i] = base + lowest_place(bits);
    bits &= bits - 1;
  }
  for (int i = 8; i < count; ++i) {
    at[i] = base + lowest_place(bits);
    bits &= bits - 1;
  }
  n += static_cast<std::size_t>(count);
}

}  // namespace token_index_detail

// The loop of the index, for index_tokens below and the wide reader's
// index: `white_space(q)` gives the white-space mask of the 64 bytes at q,
// and `append(bits, base, out, n)` appends base + the place of each set bit
// of `bits` to out[n...], advancing n (it may write up to sixteen entries
// past the new n).
template <class WhiteSpace, class Append>
[[gnu::always_inline]] inline std::size_t index_token_edges(const char* p, std::size_t size,
                                                            std::uint32_t* starts,
                                                            std::uint32_t* ends,
                                                            WhiteSpace white_space,
                                                            Append append) {
  std::size_t start_count = 0;
  std::size_t end_count = 0;
  std::uint64_t space_before = 1;  // the byte before p, as bit 0 of the next chunk
  for (std::size_t at = 0; at < size; at += 64) {
    const std::uint64_t space = white_space(p + at);
    // Bit i of `previous` tells whether byte i - 1 is white space.
    const std::uint64_t previous = space << 1 | space_before;
    space_before = space >> 63;
    const auto base = static_cast<std::uint32_t>(at);
    append(~space & previous, base, starts, start_count);
    append(space & ~previous, base, ends, end_count);
  }
  return end_count;
}

// Takes the text [p, p + size), size a multiple of 64 and below 2^32, the
// byte before p counting as white space, and arrays of
// token_index_room(size) entries.  Stores in starts[i] the offset of the
// first character of token i and in ends[i] the offset of the white space
// after it.  Returns the number of tokens that end inside the text: a token
// that runs to its end is not counted (its start may be stored).
[[gnu::always_inline]] inline std::size_t index_tokens(const char* p, std::size_t size,
                                                       std::uint32_t* starts,
                                                       std::uint32_t* ends) {
  return index_token_edges(p, size, starts, ends, white_space64,
                           token_index_detail::append_places);
}

}  // namespace morvalde
