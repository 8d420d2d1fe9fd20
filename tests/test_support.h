// Helpers that run the program's reading and conversion code on text held
// in memory, through real files, with any block size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kernels/kernel.h"
#include "streams/input_stream.h"

namespace morvalde::testing {

// Block sizes that make tokens, CR LF pairs and records straddle block
// boundaries everywhere, and the program's own.
inline const std::vector<std::size_t> kBlockSizes = {
    1, 2, 3, 7, 64, InputStream::kDefaultBlockSize};

// A new temporary file, removed when it is closed.
std::FILE* temporary_file();

// A temporary file holding `bytes`, positioned at its start.
std::FILE* file_holding(const std::string& bytes);

// The whole conversion (header read, passes, entries) of `text`, the fast
// path with `kernel`, the input begun as the program begins it (a UTF-16
// byte order mark makes it UTF-16; zero bytes are not refused here).
std::string convert_text(const std::string& text,
                         std::size_t block_size = InputStream::kDefaultBlockSize,
                         const Kernel& kernel = best_kernel());

// Bit patterns of the real fields read from `text` (no header read), up to
// the first read that does not store a value.
std::vector<std::uint32_t> read_reals(
    const std::string& text,
    std::size_t block_size = InputStream::kDefaultBlockSize);

// The 60-byte entry for fifteen values given as bit patterns.
std::string entry_of(const std::vector<std::uint32_t>& patterns);

// `text` as a UTF-16 file with its byte order mark, each byte one unit.
std::string utf16_of(const std::string& text, bool big_endian);

// Hex bytes of a binary string, "05 00 00 00 ...", for readable failures.
std::string hex(const std::string& bytes);

// The worked example: a record's fifteen tokens and its 60 bytes.
inline const std::string kExample = "5 -1 0 12 1.5 -0.25 2 0 1 0.5 -3 10 0.125 0.75 100";
inline const std::string kExampleEntry = entry_of(
    {0x00000005, 0xFFFFFFFF, 0x00000000, 0x0000000C, 0x3FC00000, 0xBE800000,
     0x40000000, 0x00000000, 0x3F800000, 0x3F000000, 0xC0400000, 0x41200000,
     0x3E000000, 0x3F400000, 0x42C80000});

// A second record, all integers, and its entry.
inline const std::string kSecond = "1 2 3 4 1 2 3 4 5 6 7 8 9 10 11";
inline const std::string kSecondEntry = entry_of(
    {1, 2, 3, 4, 0x3F800000, 0x40000000, 0x40400000, 0x40800000, 0x40A00000,
     0x40C00000, 0x40E00000, 0x41000000, 0x41100000, 0x41200000, 0x41300000});

}  // namespace morvalde::testing
