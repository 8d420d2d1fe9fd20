// Paths quoted for one-line messages.
#include <gtest/gtest.h>

#include <string>

#include "run/printable_text.h"

namespace morvalde {
namespace {

TEST(PrintableText, QuotesWhatWouldBreakTheLineOrDriveTheTerminal) {
  const struct {
    std::string text, printed;
  } cases[] = {
      {"C:\\data\\in put.txt", "C:\\data\\in put.txt"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"\x1B]0;title\x07", "\\033]0;title\\a"},
      {std::string("nul\0x", 5), "nul\\000x"},
      {"\x7F", "\\177"},
      // Characters of other languages stay; the C1 controls, CSI (U+009B)
      // among them, are quoted byte by byte.
      {"r\xC3\xA9sultats_\xE6\x95\xB0\xE6\x8D\xAE \xF0\x9F\x98\x80", "r\xC3\xA9sultats_\xE6\x95\xB0\xE6\x8D\xAE \xF0\x9F\x98\x80"},
      {"\xC2\x9B" "31m \xC2\xA0", "\\302\\233" "31m \xC2\xA0"},
      // Bytes outside well-formed UTF-8: a lone 8-bit CSI, a cut sequence,
      // an overlong slash, a surrogate, a value above U+10FFFF.
      {"\x9B" "31m", "\\233" "31m"},
      {"\xE6\x95", "\\346\\225"},
      {"\xC0\xAF", "\\300\\257"},
      {"\xED\xA0\x80", "\\355\\240\\200"},
      {"\xF4\x90\x80\x80", "\\364\\220\\200\\200"},
  };
  for (const auto& c : cases) EXPECT_EQ(printable(c.text), c.printed);
}

}  // namespace
}  // namespace morvalde
