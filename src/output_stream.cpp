/*
 * Hands each gathered block to stdio and keeps the first error, which stops all later writes.
 */
#include "output_stream.h"

#include <cerrno>

namespace morvalde {

OutputStream::OutputStream(std::FILE* file, std::size_t block_size)
    : file_(file), capacity_(block_size), buffer_(new unsigned char[block_size]) {
  // The block is already gathered here, so a second stdio buffer would only add a copy.
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

bool OutputStream::flush() {
  std::size_t written = 0;
  while (written < used_ && error_ == 0) {
    const std::size_t n =
        std::fwrite(buffer_.get() + written, 1, used_ - written, file_);
    written += n;
    if (written == used_) break;
    if (std::ferror(file_) && errno == EINTR) {
      std::clearerr(file_);  // interrupted: write the rest
    } else if (std::ferror(file_) || n == 0) {
      error_ = errno != 0 ? errno : EIO;
    }
  }
  // Emptied even after a failure, so that reserve still has room to give.
  used_ = 0;
  return error_ == 0;
}

bool OutputStream::close() {
  flush();
  if (file_ != nullptr) {
    // The file is closed even after a failed write, whose errno is kept.
    if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
  }
  return error_ == 0;
}

}  // namespace morvalde
