/*
 * Decides once, in start, whether the descriptor qualifies, then moves the reserved end forward
 * ahead of the writes and trims the excess in finish; outside Linux all three steps are empty.
 */
#include "streams/block_reservation.h"

#include <algorithm>

#if defined(__linux__)
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

namespace morvalde {

#if defined(__linux__)

void BlockReservation::start(int descriptor) {
  struct stat status;
  struct statfs file_system;
  reserving_ = descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
               fstatfs(descriptor, &file_system) == 0 && file_system.f_type == EXT4_SUPER_MAGIC;
  descriptor_ = reserving_ ? descriptor : -1;
}

void BlockReservation::before_writing(std::uint64_t end) {
  if (!reserving_ || end <= reserved_) return;
  // With nothing reserved, an end of 1 MiB reserves 8 MiB; a later end of 20 MiB lacks 12 MiB,
  // more than kAhead, so 12 MiB are added.
  const std::uint64_t length = std::max(kAhead, end - reserved_);
  asked_ = true;
  if (fallocate(descriptor_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(reserved_),
                static_cast<off_t>(length)) == 0)
    reserved_ += length;
  else
    reserving_ = false;
}

void BlockReservation::finish() {
  // Truncating a file to its own size frees its blocks past the end.
  struct stat status;
  // Tests asked_ rather than reserving_, which a failed fallocate has cleared although blocks may
  // remain to be freed.
  if (asked_ && fstat(descriptor_, &status) == 0) (void)!ftruncate(descriptor_, status.st_size);
  reserving_ = asked_ = false;
}

#else

void BlockReservation::start(int) {}
void BlockReservation::before_writing(std::uint64_t) {}
void BlockReservation::finish() {}

#endif

}  // namespace morvalde
