// Sequential block writing of the binary results file: entries are gathered
// in one buffer and written a block at a time.  It never seeks.
//
// Every write but the last is of exactly one block, whatever the entries'
// size, so that a block that is a multiple of the page size starts and
// ends on page boundaries of the file.  The kernel can then keep the
// file's cache in large pages, which costs less to fill, write back and
// free than single pages (docs/performance.md).
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

namespace morvalde {

class OutputStream {
 public:
  static constexpr std::size_t kDefaultBlockSize = std::size_t{128} << 10;
  // The most room one claim or reserve may ask for; the buffer holds this
  // much past a block.
  static constexpr std::size_t kMaxClaim = 4096;

  // Takes a file open for writing and a block size above zero.
  explicit OutputStream(std::FILE* file,
                        std::size_t block_size = kDefaultBlockSize);
  // Acquires the buffer alone, so that it can be had before the file is
  // created; attach() then gives the file, before the first claim.
  explicit OutputStream(std::size_t block_size = kDefaultBlockSize);
  void attach(std::FILE* file);

  // Returns room for n bytes (n at most kMaxClaim) at the end of what is to
  // be written, writing a gathered block first when there is one.  After a
  // failed write the room is still given, but nothing more reaches the
  // file.
  unsigned char* claim(std::size_t n) {
    unsigned char* const room = reserve(n);
    commit(n);
    return room;
  }

  // The same room as claim(n) gives, not yet taken: commit(k) then takes
  // its first k bytes (k at most n), and what is not taken is given again
  // by the next reserve or claim.
  unsigned char* reserve([[maybe_unused]] std::size_t n) {
    if (used_ >= block_size_) write_blocks();
    return buffer_.get() + used_;
  }
  void commit(std::size_t k) { used_ += k; }

  // Writes all that was claimed.  Returns false if any write has failed.
  bool flush();
  // Writes all that was claimed and closes the file.  Returns false if any
  // write, or the close, has failed.
  bool close();

  // The errno of the first failed write or close, or 0.
  int error() const { return error_; }

 private:
  // Writes the whole blocks of what was claimed and moves the rest, less
  // than a block, to the front.
  void write_blocks();
  // Writes n bytes from data; false once any write has failed.
  bool write_out(const unsigned char* data, std::size_t n);

  std::FILE* file_;
  std::size_t block_size_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t used_ = 0;
  int error_ = 0;
};

}  // namespace morvalde
