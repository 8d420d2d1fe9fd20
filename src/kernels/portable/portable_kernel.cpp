// The kernel of every processor: the token index of token_index.h and the
// one-token readers of token_scan.h, in plain C++.
#include "kernels/kernel.h"
#include "kernels/record_tokens.h"
#include "tokens/token_index.h"

namespace morvalde {
namespace {

bool runs_here() { return true; }

// Inlined into the loop over a stretch's records, which runs 2 to 3%
// faster so.
[[gnu::always_inline]] inline bool read_record(const RecordTokens& tokens,
                                               std::uint32_t (&values)[kFieldsPerRecord]) {
  const auto integer = [](const char* p, int length, std::uint32_t& value) {
    return scan_integer(p, length, value);
  };
  const auto real = [](const char* p, int length, ShortDecimal& decimal) {
    return scan_real(p, length, decimal);
  };
  return read_record_tokens(tokens, integer, real, values);
}

std::size_t convert_stretch(const char* text, std::size_t size, std::uint32_t* edges,
                            std::size_t& count, bool& end_of_text, OutputStream& output,
                            StretchMemory&) {
  if (holds_end_of_text(text, size)) {
    end_of_text = true;
    return 0;
  }
  count = index_tokens(text, size, edges);
  return convert_records(text, edges, count, read_record, output);
}

}  // namespace

const Kernel kPortableKernel = {
    "portable",
    runs_here,
    convert_stretch,
    one_token_kernel_index,
    one_token_kernel_record<read_record>,
    one_token_kernel_group<read_record>,
    nullptr,
    scan_integer,
    scan_real,
    token_scan_detail::kMaxLength,
};

}  // namespace morvalde
