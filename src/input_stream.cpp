#include "input_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace morvalde {

InputStream::InputStream(std::FILE* file, std::size_t block_size)
    : file_(file),
      capacity_(block_size),
      buffer_(new char[block_size + kPadding]()),
      position_(buffer_.get()),
      end_(buffer_.get()) {
  // The buffer here replaces the stream's own; reads of a block go straight
  // from the file into it.
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

bool InputStream::refill() {
  if (position_ != end_) return true;
  position_ = end_ = buffer_.get();
  while (end_ == position_ && !exhausted_) read_more(capacity_);
  return end_ != position_;
}

std::size_t InputStream::top_up(std::size_t wanted) {
  wanted = std::min(wanted, capacity_);
  if (available() >= wanted || exhausted_) return available();
  const std::size_t kept = available();
  std::memmove(buffer_.get(), position_, kept);
  position_ = buffer_.get();
  end_ = buffer_.get() + kept;
  while (available() < wanted && !exhausted_)
    read_more(capacity_ - available());
  return available();
}

void InputStream::read_more(std::size_t room) {
  const std::size_t got = std::fread(end_, 1, room, file_);
  if (got < room) {
    if (std::ferror(file_)) {
      if (errno == EINTR) {
        // Interrupted before all was read: what came is kept, and the next
        // call reads on.
        std::clearerr(file_);
      } else {
        error_ = errno != 0 ? errno : EIO;
        exhausted_ = true;
      }
    } else if (std::feof(file_)) {
      exhausted_ = true;
    }
  }
  if (const void* cut = std::memchr(end_, kEndOfText, got)) {
    end_ = static_cast<char*>(const_cast<void*>(cut));
    exhausted_ = true;
  } else {
    end_ += got;
  }
  std::memset(end_, 0, kPadding);
}

}  // namespace morvalde
