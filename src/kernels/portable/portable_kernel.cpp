// The kernel of every processor: the token index of token_index.h and the
// one-token readers of token_scan.h, in plain C++.
#include "kernels/kernel.h"
#include "kernels/record_tokens.h"
#include "tokens/token_index.h"

namespace morvalde {
namespace {

bool runs_here() { return true; }

bool read_record(const RecordTokens& tokens, std::uint32_t (&values)[kFieldsPerRecord]) {
  return read_record_tokens(tokens, scan_integer, scan_real, values);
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
