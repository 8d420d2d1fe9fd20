// The SSE4.2 kernel's readers of one token and of a record one token at a
// time; the wider kernels read again with them a record they refuse,
// their processors having SSE4.2 too.
#pragma once

#include "kernels/record_tokens.h"
#include "kernels/sse42/sse42_token_scan.h"

namespace morvalde {

#if defined(MORVALDE_SSE42_TOKEN_SCAN)
// The SSE4.2 readers for tokens of up to 16 characters, the portable ones
// for longer tokens: together they read as the portable ones do.
[[gnu::always_inline]] MORVALDE_SSE42_TARGET inline bool sse42_read_integer(
    const char* p, int length, std::uint32_t& value) {
  return length <= sse42_token_scan_detail::kMaxLength ? sse42_scan_integer(p, length, value)
                                                       : scan_integer(p, length, value);
}

[[gnu::always_inline]] MORVALDE_SSE42_TARGET inline bool sse42_read_real(
    const char* p, int length, ShortDecimal& decimal) {
  return length <= sse42_token_scan_detail::kMaxLength ? sse42_scan_real(p, length, decimal)
                                                       : scan_real(p, length, decimal);
}

// Inlined into the loop over a stretch's records, which runs 2 to 3%
// faster so.
[[gnu::always_inline]] MORVALDE_SSE42_TARGET inline bool read_record_sse42(
    const RecordTokens& tokens, std::uint32_t (&values)[kFieldsPerRecord]) {
  const auto integer = [](const char* p, int length, std::uint32_t& value)
                           MORVALDE_SSE42_TARGET { return sse42_read_integer(p, length, value); };
  const auto real = [](const char* p, int length, ShortDecimal& decimal)
                        MORVALDE_SSE42_TARGET { return sse42_read_real(p, length, decimal); };
  return read_record_tokens(tokens, integer, real, values);
}
#endif

}  // namespace morvalde
