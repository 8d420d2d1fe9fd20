// Helpers that run the program's reading and conversion code on text held
// in memory, through real files, with any block size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "input_stream.h"

namespace morvalde::testing {

// Block sizes that make tokens, CR LF pairs and records straddle block
// boundaries everywhere, and the program's own.
inline const std::vector<std::size_t> kBlockSizes = {
    1, 2, 3, 7, 64, InputStream::kDefaultBlockSize};

// A temporary file holding `bytes`, positioned at its start.
std::FILE* file_holding(const std::string& bytes);

// The whole conversion (header read, passes, entries) of `text`.
std::string convert_text(const std::string& text,
                         std::size_t block_size = InputStream::kDefaultBlockSize);

// Bit patterns of the real fields read from `text` (no header read), up to
// the first read that does not store a value.
std::vector<std::uint32_t> read_reals(
    const std::string& text,
    std::size_t block_size = InputStream::kDefaultBlockSize);

// The 60-byte entry for fifteen values given as bit patterns.
std::string entry_of(const std::vector<std::uint32_t>& patterns);

// Hex bytes of a binary string, "05 00 00 00 ...", for readable failures.
std::string hex(const std::string& bytes);

}  // namespace morvalde::testing
