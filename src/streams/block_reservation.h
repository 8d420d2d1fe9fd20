// Reserving an output file's blocks ahead of its writing, where that makes
// the writing cheaper.
//
// On ext4 a write into blocks the file does not have yet reserves them a
// page at a time (delayed allocation: the space and quota reckoned for
// each page, the extent cache updated).  Blocks reserved ahead by
// fallocate, kAhead bytes at a time, are mapped already, and the writes
// skip that work: whole runs
// took 0.87 to 0.90 of their time so (100 MB in and 33 to 39 MB out, Linux
// 7.3, AMD Zen 5).  Part of the work comes back later, when the kernel
// writes the pages to the disk: runs each followed by an fsync of the
// output took 0.96 to 0.99 of their time.  On XFS and tmpfs the runs took
// 1.21 and 1.11 times as long, so only regular files on ext4 are reserved.
// Elsewhere, and on systems other than Linux, this does nothing.
//
// The reservation keeps the file's size (FALLOC_FL_KEEP_SIZE), and its
// blocks read as nothing until written: what is reserved past the end is
// not part of the file.  finish() gives it back.  A run stopped before
// then leaves at most kAhead bytes of blocks reserved past the end of the
// file, until the file is next truncated or deleted; its size and bytes
// are what was written.  A reservation that fails (a full disk, say)
// stops the reserving and nothing else: the writes then say whether the
// bytes fit.
#pragma once

#include <cstdint>

namespace morvalde {

class BlockReservation {
 public:
  // Blocks reserved at a time.  From 2 to 256 MiB the runs took the same
  // time within 4%; fewer left past the end of a stopped run is better.
  static constexpr std::uint64_t kAhead = std::uint64_t{8} << 20;

  // Reserves for `descriptor`, open for writing at the start of an empty
  // file, when it is a regular file on ext4; otherwise nothing is done.
  void start(int descriptor);

  // Before the file's bytes up to `end` are written: reserves the next
  // kAhead bytes (or more, to reach `end`) when `end` is past the
  // reserved ones.
  void before_writing(std::uint64_t end);

  // After the last write, before the close: gives back the blocks reserved
  // past the end of the file.  A failure here is not reported: the file's
  // bytes are written whatever becomes of those blocks.
  void finish();

 private:
  int descriptor_ = -1;
  std::uint64_t reserved_ = 0;
  bool reserving_ = false;
  // A reservation was asked for: even one that failed may have reserved
  // some blocks.
  bool asked_ = false;
};

}  // namespace morvalde
