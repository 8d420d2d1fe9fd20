// The kernel of every x86-64 processor of the last fifteen years: the
// portable token index, and each token of up to 16 characters read with one
// byte shuffle, one compare and three multiply-adds.
#include "kernels/sse42/sse42_kernel.h"

#include "kernels/kernel.h"
#include "tokens/token_index.h"

namespace morvalde {
namespace {

bool runs_here() {
  static const bool runs = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt");
  }();
  return runs;
}

MORVALDE_SSE42_TARGET std::size_t convert_stretch(const char* text, std::size_t size,
                                                  std::uint32_t* edges, std::size_t& count,
                                                  bool& end_of_text, OutputStream& output,
                                                  StretchMemory&) {
  if (holds_end_of_text(text, size)) {
    end_of_text = true;
    return 0;
  }
  count = index_tokens(text, size, edges);
  return convert_records(text, edges, count, read_record_sse42, output);
}

// The record reader on its own, for the kernel's entry.
MORVALDE_SSE42_TARGET bool read_one(const RecordTokens& tokens,
                                    std::uint32_t (&values)[kFieldsPerRecord]) {
  return read_record_sse42(tokens, values);
}

}  // namespace

const Kernel kSse42Kernel = {
    "sse42",
    runs_here,
    convert_stretch,
    one_token_kernel_index,
    one_token_kernel_record<read_one>,
    one_token_kernel_group<read_one>,
    nullptr,
    sse42_read_integer,
    sse42_read_real,
    token_scan_detail::kMaxLength,
};

}  // namespace morvalde
