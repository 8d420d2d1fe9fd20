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
      block_size_(block_size),
      capacity_(std::max(block_size, kMinCapacity)),
      buffer_(new char[capacity_ + kPadding]()),
      position_(buffer_.get()),
      end_(buffer_.get()),
      read_end_(buffer_.get()) {
  // The buffer here replaces the stream's own; reads of a block go straight
  // from the file into it.
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

InputStream::Kind InputStream::begin() {
  read_until(kSniffSize);
  auto* const bytes = reinterpret_cast<unsigned char*>(buffer_.get());
  const std::size_t size = read_available();
  const Utf16Order order = utf16_order(bytes, size);
  if (order == Utf16Order::kNone) {
    const bool zero = std::memchr(bytes, 0, std::min(size, kSniffSize)) != nullptr;
    return zero && error_ == 0 ? Kind::kNotText : Kind::kText;
  }
  // What was read past the mark becomes characters, in place.
  utf16_ = order;
  read_end_ = buffer_.get();
  append_characters(bytes + kByteOrderMarkSize, size - kByteOrderMarkSize);
  return Kind::kUtf16;
}

bool InputStream::refill() {
  if (position_ != end_) return true;
  if (end_ == read_end_) {
    buffer_offset_ = offset_of(read_end_);
    position_ = end_ = read_end_ = buffer_.get();
    while (read_end_ == position_ && !exhausted_) read_more(block_size_);
  }
  search_rest();
  return end_ != position_;
}

void InputStream::carry_to_front() {
  const std::size_t kept = read_available();
  const std::size_t searched = available();
  buffer_offset_ = offset_of(position_);
  std::memmove(buffer_.get(), position_, kept);
  position_ = buffer_.get();
  end_ = buffer_.get() + searched;
  read_end_ = buffer_.get() + kept;
}

void InputStream::read_until(std::size_t wanted) {
  wanted = std::min(wanted, capacity_);
  if (read_available() >= wanted || exhausted_) return;
  search_rest();  // what was read is searched before more is read
  if (exhausted_) return;  // cut at a 0x1A
  carry_to_front();
  while (read_available() < wanted && !exhausted_) read_more(capacity_ - read_available());
}

std::size_t InputStream::top_up(std::size_t wanted) {
  read_until(std::min(wanted, block_size_));
  return read_available();
}

std::size_t InputStream::look_ahead(std::size_t wanted) {
  read_until(wanted);
  search_rest();
  return available();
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

std::size_t InputStream::read_some(char* to, std::size_t room) {
#ifdef MORVALDE_POSIX_IO
  // Straight from the descriptor where there is one: read(2) says exactly
  // how much it read, and an interrupted read is simply made again.
  if (const int descriptor = fileno(file_); descriptor >= 0) {
    for (;;) {
      const ssize_t got = ::read(descriptor, to, room);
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
  const std::size_t got = std::fread(to, 1, room, file_);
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

void InputStream::append_characters(const unsigned char* raw, std::size_t bytes) {
  has_odd_byte_ = bytes % 2 != 0;
  if (has_odd_byte_) odd_byte_ = raw[bytes - 1];
  narrow_utf16(raw, bytes / 2, read_end_, utf16_);
  read_end_ += bytes / 2;
  if (exhausted_ && has_odd_byte_) {
    *read_end_++ = kOtherCharacter;  // a last odd byte is a character of its own
    has_odd_byte_ = false;
  }
  std::memset(read_end_, 0, kPadding);
}

void InputStream::read_more(std::size_t room) {
  room = std::min(room, block_size_);
  if (utf16_ == Utf16Order::kNone) {
    read_end_ += read_some(read_end_, room);
  } else {
    // The file's bytes are read where their characters go, behind a byte
    // carried from the read before, and narrowed in place.  Two bytes at
    // least, so that a unit can be completed; the padding has room.
    auto* const raw = reinterpret_cast<unsigned char*>(read_end_);
    std::size_t bytes = 0;
    if (has_odd_byte_) raw[bytes++] = odd_byte_;
    bytes += read_some(read_end_ + bytes, std::max<std::size_t>(room, 2) - bytes);
    append_characters(raw, bytes);
  }
  std::memset(read_end_, 0, kPadding);
}

}  // namespace morvalde
