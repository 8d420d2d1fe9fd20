#include "streams/input_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#if __has_include(<unistd.h>)
#include <unistd.h>
#define MORVALDE_POSIX_IO 1
#endif

namespace morvalde {

InputStream::InputStream(std::FILE* file, std::size_t block_size)
    : file_(file),
      capacity_(block_size),
      buffer_(new char[block_size + kPadding]()),
      position_(buffer_.get()),
      end_(buffer_.get()),
      read_end_(buffer_.get()) {
  // The buffer here replaces the stream's own; reads of a block go straight
  // from the file into it.
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

bool InputStream::refill() {
  if (position_ != end_) return true;
  if (end_ == read_end_) {
    position_ = end_ = read_end_ = buffer_.get();
    while (read_end_ == position_ && !exhausted_) read_more(capacity_);
  }
  search_rest();
  return end_ != position_;
}

std::size_t InputStream::top_up(std::size_t wanted) {
  wanted = std::min(wanted, capacity_);
  if (read_available() >= wanted || exhausted_) return read_available();
  search_rest();
  if (exhausted_) return read_available();  // cut at a 0x1A
  const std::size_t kept = read_available();
  std::memmove(buffer_.get(), position_, kept);
  position_ = buffer_.get();
  end_ = read_end_ = buffer_.get() + kept;
  while (read_available() < wanted && !exhausted_)
    read_more(capacity_ - read_available());
  return read_available();
}

void InputStream::search_rest() {
  const auto unsearched = static_cast<std::size_t>(read_end_ - end_);
  if (void* cut = std::memchr(read_end_ - unsearched, kEndOfText, unsearched)) {
    read_end_ = static_cast<char*>(cut);
    exhausted_ = true;
    std::memset(read_end_, 0, kPadding);
  }
  end_ = read_end_;
}

std::size_t InputStream::read_some(std::size_t room) {
#ifdef MORVALDE_POSIX_IO
  // Straight from the descriptor where there is one: read(2) says exactly
  // how much it read, and an interrupted read is simply made again.
  if (const int descriptor = fileno(file_); descriptor >= 0) {
    for (;;) {
      const ssize_t got = ::read(descriptor, read_end_, room);
      if (got > 0) return static_cast<std::size_t>(got);
      if (got == 0) {
        exhausted_ = true;
        return 0;
      }
      if (errno != EINTR) {
        error_ = errno;
        exhausted_ = true;
        return 0;
      }
    }
  }
#endif
  errno = 0;
  const std::size_t got = std::fread(read_end_, 1, room, file_);
  if (got < room) {
    if (std::ferror(file_)) {
      if (errno == EINTR) {
        // Interrupted: what came is kept, and the next call reads on.
        std::clearerr(file_);
      } else {
        error_ = errno != 0 ? errno : EIO;
        exhausted_ = true;
      }
    } else if (std::feof(file_)) {
      exhausted_ = true;
    }
  }
  return got;
}

void InputStream::read_more(std::size_t room) {
  read_end_ += read_some(room);
  std::memset(read_end_, 0, kPadding);
}

}  // namespace morvalde
