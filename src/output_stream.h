// Sequential block writing of the binary results file: entries are gathered
// in one buffer and written a block at a time.  It never seeks.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

namespace morvalde {

class OutputStream {
 public:
  static constexpr std::size_t kDefaultBlockSize = std::size_t{128} << 10;

  // Takes a file open for writing; block_size is at least the largest claim.
  explicit OutputStream(std::FILE* file,
                        std::size_t block_size = kDefaultBlockSize);

  // Returns room for n bytes at the end of what is to be written, writing
  // the gathered block first when it would not fit.  After a failed write
  // the room is still given, but nothing more reaches the file.
  unsigned char* claim(std::size_t n) {
    unsigned char* const room = reserve(n);
    commit(n);
    return room;
  }

  // The same room as claim(n) gives, not yet taken: commit(k) then takes
  // its first k bytes (k at most n), and what is not taken is given again
  // by the next reserve or claim.
  unsigned char* reserve(std::size_t n) {
    if (capacity_ - used_ < n) flush();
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
  std::FILE* file_;
  std::size_t capacity_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t used_ = 0;
  int error_ = 0;
};

}  // namespace morvalde
