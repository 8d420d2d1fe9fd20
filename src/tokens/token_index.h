// Finding the tokens of a stretch of text: the runs of characters other than
// white space, each by the offsets of its first character and of the white
// space after it.  The text is classified 64 bytes at a time and the token
// edges taken from the mask with bit operations, so that the place of a
// token never waits on the reading of the one before it.  The edges go to
// one array, each token's start and end in turn: tokens and white space
// alternate, so every change between them is the next edge.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "tokens/byte_classes.h"

namespace morvalde {

// Room index_tokens needs in its array for a stretch of `size` bytes: at
// most one edge at each byte, and up to 64 more entries written past the
// last one (eight here, up to 64 by the AVX-512 index).
constexpr std::size_t token_index_room(std::size_t size) { return size + 64; }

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
// of `bits` to out[n...], advancing n (it may write up to 64 entries past
// the new n).
template <class WhiteSpace, class Append>
[[gnu::always_inline]] inline std::size_t index_token_edges(const char* p, std::size_t size,
                                                            std::uint32_t* edges,
                                                            WhiteSpace white_space,
                                                            Append append) {
  std::size_t edge_count = 0;
  std::uint64_t space_before = 1;  // the byte before p, as bit 0 of the next chunk
  for (std::size_t at = 0; at < size; at += 64) {
    const std::uint64_t space = white_space(p + at);
    // Bit i of `previous` tells whether byte i - 1 is white space: a byte
    // that differs from the one before it is an edge.
    const std::uint64_t previous = space << 1 | space_before;
    space_before = space >> 63;
    append(space ^ previous, static_cast<std::uint32_t>(at), edges, edge_count);
  }
  // The byte before p counts as white space, so the first edge is a start;
  // an odd count leaves the start of a token that runs to the end.
  return edge_count / 2;
}

// Takes the text [p, p + size), size a multiple of 64 and below 2^32, the
// byte before p counting as white space, and an array of
// token_index_room(size) entries.  Stores in edges[2i] the offset of the
// first character of token i and in edges[2i + 1] the offset of the white
// space after it.  Returns the number of tokens that end inside the text: a
// token that runs to its end is not counted (its start may be stored).
[[gnu::always_inline]] inline std::size_t index_tokens(const char* p, std::size_t size,
                                                       std::uint32_t* edges) {
  return index_token_edges(p, size, edges, white_space64, token_index_detail::append_places);
}

}  // namespace morvalde
