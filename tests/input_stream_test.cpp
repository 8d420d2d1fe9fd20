// The input stream: what begin() tells of a file from its first bytes, and
// the characters a UTF-16 file reads as, through every block size.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "streams/input_stream.h"
#include "test_support.h"

namespace morvalde::testing {
namespace {

using namespace std::string_literals;  // texts with zero bytes

struct Begun {
  InputStream::Kind kind;
  std::string characters;  // all that the stream gives after begin()
};

Begun read_all(const std::string& bytes, std::size_t block_size) {
  std::FILE* file = file_holding(bytes);
  Begun got;
  {
    InputStream input(file, block_size);
    got.kind = input.begin();
    while (input.refill()) {
      got.characters.append(input.position(), input.available());
      input.advance_to(input.end());
    }
  }
  std::fclose(file);
  return got;
}

TEST(InputStream, BeginTellsTextFromWhatIsNot) {
  using Kind = InputStream::Kind;
  const std::string zero(1, '\0');
  const struct {
    std::string name;
    std::string bytes;
    Kind kind;
  } cases[] = {
      {"empty", "", Kind::kText},
      {"text", "header\n1 2 3\n", Kind::kText},
      {"bytes of 128 and more", "h\xB5\xFF\xFE\n", Kind::kText},
      {"a zero first", zero + "header\n", Kind::kNotText},
      {"a zero as the 4096th byte", std::string(4095, 'h') + zero, Kind::kNotText},
      {"a zero as the 4097th byte", std::string(4096, 'h') + zero, Kind::kText},
      {"UTF-16, little-endian", utf16_of("h\n", false), Kind::kUtf16},
      {"UTF-16, big-endian", utf16_of("h\n", true), Kind::kUtf16},
      {"a mark alone", "\xFF\xFE", Kind::kUtf16},
      {"half a mark", "\xFF", Kind::kText},
  };
  for (const auto& c : cases)
    for (const std::size_t block : kBlockSizes)
      EXPECT_EQ(read_all(c.bytes, block).kind, c.kind) << c.name << ", block size " << block;
}

TEST(InputStream, Utf16ReadsAsItsCharacters) {
  const std::string text = "header\r\n5 -1 0\t12\r\n";
  std::string long_text;
  while (long_text.size() < 300000) long_text += text;
  const struct {
    std::string name;
    std::string bytes;
    std::string characters;
  } cases[] = {
      {"little-endian", utf16_of(text, false), text},
      {"big-endian", utf16_of(text, true), text},
      {"longer than a block", utf16_of(long_text, false), long_text},
      // Units of 128 and more (here U+00B5, U+4E2D, U+FFFE and a
      // surrogate pair) are each one character of no token.
      {"other units", "\xFF\xFE" "1\0\xB5\0-\0\x2D\x4E\xFE\xFF\x3D\xD8\x00\xDE" "2\0"s,
       "1\x80-\x80\x80\x80\x80" "2"},
      {"a last odd byte", "\xFE\xFF\0" "7" "\x31"s, "7\x80"},
      {"the unit 0x001A ends the input", utf16_of("7 8\x1A" "9", false), "7 8"},
      {"a byte 0x1A in a unit that is not 0x001A", "\xFF\xFE" "1\0\x1A\x01" "2\0"s, "1\x80" "2"},
      {"a mark alone", "\xFF\xFE", ""},
  };
  for (const auto& c : cases)
    for (const std::size_t block : kBlockSizes)
      EXPECT_EQ(hex(read_all(c.bytes, block).characters), hex(c.characters))
          << c.name << ", block size " << block;
}

}  // namespace
}  // namespace morvalde::testing
