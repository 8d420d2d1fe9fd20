// The token index of every kernel on the edges of its 64-byte chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kernel_test.h"
#include "tokens/token_index.h"

namespace morvalde::testing {
namespace {

class TokenIndex : public EveryKernel {};
MORVALDE_FOR_EVERY_KERNEL(TokenIndex);

// Tokens and runs of white space of every length across the edges of the
// 64-byte chunks, and chunks of up to 64 token edges, against a plain scan,
// through the index of every kernel; a token that runs to the end of the
// text is not counted.  Each index also tells whether the text holds a
// 0x1A, put at a place that moves from text to text (among a token's
// bytes, for the index, as any byte but white space).
TEST_P(TokenIndex, AgreesWithPlainScan) {
  for (std::size_t texts = 0; texts < 140; ++texts) {
    const std::size_t first_gap = texts / 2;
    const bool with_end_of_text = texts % 2 == 1;
    std::string text(first_gap, ' ');
    for (int i = 0; text.size() < 256; ++i) {
      text += std::string(static_cast<std::size_t>(i % 7 + 1), 'x');
      text += i % 3 == 0 ? "\r\n" : (i % 5 == 0 ? std::string(65, '\t') : " ");
    }
    while (text.size() < 512) text += first_gap % 2 ? "1 " : "\v2";
    text.resize(512);
    if (with_end_of_text) text[first_gap * 37 % 512] = '\x1A';
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
    for (std::uint32_t i = 0; i < 512;) {
      if (text[i] == ' ' || (text[i] >= 9 && text[i] <= 13)) {
        ++i;
        continue;
      }
      std::uint32_t end = i;
      while (end < 512 && !(text[end] == ' ' || (text[end] >= 9 && text[end] <= 13))) ++end;
      if (end < 512) expected.push_back({i, end});
      i = end;
    }
    std::vector<std::uint32_t> edges(token_index_room(512));
    const auto clear = [&] { std::fill(edges.begin(), edges.end(), 0xFFFFFFFF); };
    const auto check = [&](std::size_t count, const char* index) {
      ASSERT_EQ(count, expected.size()) << index << ", first gap " << first_gap;
      for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(std::make_pair(edges[2 * i], edges[2 * i + 1]), expected[i])
            << index << ", token " << i;
    };
    clear();
    bool end_of_text = false;
    check(kernel().index_tokens(text.data(), 512, edges.data(), end_of_text), kernel().name);
    EXPECT_EQ(end_of_text, with_end_of_text) << "first gap " << first_gap;
  }
}

}  // namespace
}  // namespace morvalde::testing
