#include "streams/output_stream.h"

#include <cerrno>
#include <cstring>

#if __has_include(<unistd.h>)
#include <unistd.h>
#define MORVALDE_POSIX_IO 1
#endif

namespace morvalde {

OutputStream::OutputStream(std::FILE* file, std::size_t block_size)
    : OutputStream(block_size) {
  attach(file);
}

OutputStream::OutputStream(std::size_t block_size)
    : file_(nullptr),
      block_size_(block_size),
      buffer_(new unsigned char[block_size + kMaxClaim]) {}

void OutputStream::attach(std::FILE* file) {
  file_ = file;
  // The buffer here replaces the stream's own.
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

void OutputStream::write_blocks() {
  const std::size_t whole = used_ / block_size_ * block_size_;
  write_out(buffer_.get(), whole);
  used_ -= whole;
  std::memmove(buffer_.get(), buffer_.get() + whole, used_);
}

bool OutputStream::flush() {
  const std::size_t n = used_;
  used_ = 0;
  return write_out(buffer_.get(), n);
}

bool OutputStream::write_out(const unsigned char* data, std::size_t left) {
#ifdef MORVALDE_POSIX_IO
  // Straight to the descriptor where there is one: write(2) says exactly how
  // much it wrote, so a short or interrupted write is simply continued.
  if (const int descriptor = fileno(file_); descriptor >= 0) {
    while (left > 0 && error_ == 0) {
      const ssize_t put = ::write(descriptor, data, left);
      if (put > 0) {
        data += put;
        left -= static_cast<std::size_t>(put);
      } else if (put == 0) {
        error_ = EIO;  // nothing taken and no reason given: do not spin
      } else if (errno != EINTR) {
        error_ = errno;
      }
    }
    return error_ == 0;
  }
#endif
  // A stream without a descriptor: when fwrite fails, how much of the block
  // reached the file is not known for sure, so a failure of any kind ends
  // the writing rather than risk writing bytes twice.
  errno = 0;
  if (left > 0 && error_ == 0 &&
      (std::fwrite(data, 1, left, file_) != left || std::ferror(file_)))
    error_ = errno != 0 ? errno : EIO;
  return error_ == 0;
}

bool OutputStream::close() {
  flush();
  if (file_ != nullptr) {
    if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
  }
  return error_ == 0;
}

}  // namespace morvalde
