// Sequential block reading of the text results file: large reads into one
// buffer, the untaken tail carried to the front when more is wanted, and the
// input cut at the first 0x1A byte.  It never seeks, so pipes work.
//
// What was read is searched for 0x1A only as it is wanted: the field reads
// see the searched data alone, [position(), end()), and the fast path,
// which reads [position(), read_end()), has its token index look for 0x1A
// as it goes (searched_to) and leaves the search to the stream only where
// it finds one (search_rest).  So a block is not searched apart from
// finding its tokens.  Whatever was read is searched before anything more
// is read: nothing past a 0x1A is read, but for the block holding it.
//
// A file that begins with a UTF-16 byte order mark is read as UTF-16
// (utf16_text.h): the mark is dropped and each 16-bit unit becomes one
// character in the buffer, so that everything after the stream sees text
// of one byte a character whatever the file's encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "streams/utf16_text.h"

namespace morvalde {

class InputStream {
 public:
  static constexpr std::size_t kDefaultBlockSize = std::size_t{128} << 10;
  // The buffer holds at least this much whatever the block size, so that
  // look_ahead() can see far enough ahead when blocks are small (tests).
  static constexpr std::size_t kMinCapacity = std::size_t{32} << 10;
  // Zero bytes kept after the data, so that the in-buffer readers may look
  // past its end (up to 40 bytes from a token's first character) and stop
  // there: zero is neither white space nor part of a number.
  static constexpr std::size_t kPadding = 128;
  // The byte that ends the input: neither it nor anything after it is read.
  static constexpr char kEndOfText = 0x1A;
  // How much of the file begin() reads to tell its kind.
  static constexpr std::size_t kSniffSize = 4096;

  // Takes an open file, read from its current position; block_size is the
  // most read in one call (small sizes are for tests).
  explicit InputStream(std::FILE* file,
                       std::size_t block_size = kDefaultBlockSize);

  // What begin() found at the start of the file.
  enum class Kind {
    kText,     // bytes, one a character
    kUtf16,    // UTF-16 with a byte order mark, read as its characters
    kNotText,  // bytes with a zero among the first kSniffSize: no text file
  };
  // Reads the first kSniffSize bytes of the file (all of it, if shorter),
  // and decides from them how it is read.  Called once, before anything
  // else is read; a stream that is not begun reads bytes.  A failed read is
  // left to error(), and the kind is then kText.
  Kind begin();

  // The data not yet taken and searched, free of 0x1A: [position(), end()).
  const char* position() const { return position_; }
  const char* end() const { return end_; }
  std::size_t available() const {
    return static_cast<std::size_t>(end_ - position_);
  }
  // The data not yet taken, searched or not: [position(), read_end()),
  // followed by kPadding zeros.
  const char* read_end() const { return read_end_; }
  std::size_t read_available() const {
    return static_cast<std::size_t>(read_end_ - position_);
  }
  // Takes the data up to p, which lies in [position(), end()].
  void advance_to(const char* p) { position_ = p; }
  void advance() { ++position_; }

  // Offsets count the characters of the input from its start; they stay
  // valid while the data is carried to the front.  offset_of(p) for p in
  // the buffer, at_offset(o) for o in [offset(), offset of end()].
  std::uint64_t offset_of(const char* p) const {
    return buffer_offset_ + static_cast<std::uint64_t>(p - buffer_.get());
  }
  std::uint64_t offset() const { return offset_of(position_); }
  const char* at_offset(std::uint64_t o) const {
    return buffer_.get() + static_cast<std::size_t>(o - buffer_offset_);
  }

  // Once all searched data has been taken, searches the rest of what was
  // read, or reads the next block and searches it.  Returns false when
  // nothing more will come: the file or a 0x1A byte has ended the input, or
  // a read failed (see error()).
  bool refill();

  // Carries the data not yet taken to the front of the buffer and reads
  // until at least `wanted` bytes have been read and not taken, or nothing
  // more will come; what was read is searched first.  `wanted` above the
  // block size counts as the block size.  Returns read_available().
  std::size_t top_up(std::size_t wanted);

  // The same for searched data, and up to the buffer's capacity (at least
  // kMinCapacity) whatever the block size: makes at least `wanted` bytes
  // searched and not taken, or all that is left.  Returns available().
  std::size_t look_ahead(std::size_t wanted);

  // Searches [end(), read_end()) for 0x1A, cutting the input at the first:
  // then end() == read_end().
  void search_rest();
  // Counts the data before p as searched, the caller having found no 0x1A
  // there; p is at most read_end().
  void searched_to(const char* p) {
    if (p > end_) end_ = p;
  }

  // True once nothing more will come from the file.
  bool exhausted() const { return exhausted_; }
  // The errno of a failed read, or 0.  A failed read also ends the input.
  int error() const { return error_; }

 private:
  // Carries the data not yet taken to the front of the buffer.
  void carry_to_front();
  // Reads until at least `wanted` bytes (at most the capacity) are read and
  // not taken, or nothing more will come.
  void read_until(std::size_t wanted);
  // Reads at most `room` bytes (and at most a block) to read_end_,
  // unsearched, as characters of the file's encoding.
  void read_more(std::size_t room);
  // UTF-16: narrows the `bytes` bytes of the file at `raw` (at or after
  // read_end_) to characters at read_end_, keeping a last odd byte for the
  // next read, or making it a character of its own at the end of the file.
  void append_characters(const unsigned char* raw, std::size_t bytes);
  // Reads at most `room` bytes of the file to `to`; returns how many.
  // Marks the input exhausted at the end of the file or on a failed read.
  std::size_t read_some(char* to, std::size_t room);

  std::FILE* file_;
  std::size_t block_size_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::uint64_t buffer_offset_ = 0;  // the offset of buffer_[0]
  const char* position_;
  const char* end_;  // of the searched data
  char* read_end_;
  bool exhausted_ = false;
  int error_ = 0;
  // UTF-16: the byte order, and a byte of the file that waits for the
  // other byte of its unit.
  Utf16Order utf16_ = Utf16Order::kNone;
  bool has_odd_byte_ = false;
  unsigned char odd_byte_ = 0;
};

}  // namespace morvalde
