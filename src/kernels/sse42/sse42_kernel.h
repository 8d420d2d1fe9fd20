// The SSE4.2 kernel's reader of a record, one token at a time with the
// readers of sse42_token_scan.h; the wider kernels read again with it a
// record they refuse, their processors having SSE4.2 too.
#pragma once

#include "kernels/record_tokens.h"
#include "kernels/sse42/sse42_token_scan.h"

namespace morvalde {

#if defined(MORVALDE_VECTOR_TOKEN_SCAN)
// The vector readers for tokens of up to 16 characters, the portable ones
// for longer tokens.
MORVALDE_VECTOR_TARGET inline bool read_record_sse42(
    const RecordTokens& tokens, std::uint32_t (&values)[kFieldsPerRecord]) {
  const auto integer = [](const char* p, int length, std::uint32_t& value)
                           MORVALDE_VECTOR_TARGET {
    return length <= 16 ? vector_scan_integer(p, length, value)
                        : scan_integer(p, length, value);
  };
  const auto real = [](const char* p, int length, ShortDecimal& out) MORVALDE_VECTOR_TARGET {
    return length <= 16 ? vector_scan_real(p, length, out) : scan_real(p, length, out);
  };
  return read_record_tokens(tokens, integer, real, values);
}
#endif

}  // namespace morvalde
