// The conversion alone, apart from file I/O: nanoseconds per token for each
// style of token, through every kernel of the build (the path of whole
// records: token index, record reader, fast conversion), each kernel's
// token index alone and its reader of one token, and the field read (the
// path of everything else).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kernels/kernel.h"
#include "number/decimal_to_binary32.h"
#include "record/result_record.h"
#include "streams/input_stream.h"
#include "streams/output_stream.h"
#include "tokens/token_index.h"
#include "tokens/token_scan.h"

namespace {

constexpr int kTokens = 10000;

// One token of a style.
std::string one_token(const std::string& style, std::mt19937_64& random) {
  std::uniform_real_distribution<double> fixed(-999.0, 999.0), exponent(-20, 20);
  char token[512];
  const double scaled = std::pow(10.0, exponent(random)) * (random() & 1 ? -1 : 1);
  if (style == "fixed") {
    std::snprintf(token, sizeof token, "%10.6f", fixed(random));
  } else if (style == "scientific") {
    std::snprintf(token, sizeof token, "%15.7E", scaled);
  } else if (style == "shortest") {
    std::snprintf(token, sizeof token, "%.9g", static_cast<double>(static_cast<float>(scaled)));
  } else if (style == "exponent") {  // the last column of a results file
    std::snprintf(token, sizeof token, "%12.5e", scaled);
  } else if (style == "long") {  // 40 digits: past the fast path's 19
    std::snprintf(token, sizeof token, "%.39e", scaled);
  } else {  // "tie": exactly halfway between two binary32 values
    std::snprintf(token, sizeof token, "%d", 16777217 + 2 * static_cast<int>(random() % 1000000));
  }
  return token;
}

// kTokens tokens of one style, separated by spaces.
std::string tokens(const std::string& style) {
  std::mt19937_64 random(42);
  std::string text;
  for (int i = 0; i < kTokens; ++i) text += one_token(style, random) + ' ';
  return text;
}

// Records of four integers and eleven reals of one style, kTokens tokens
// in all.  The style "results" is that of a results file: ten reals fixed,
// the last with an exponent; "plane" is that of a plane analysis, the same
// with the four out-of-plane stresses (s13, s23, s31, s32) all zeros.
std::string records(const std::string& style) {
  std::mt19937_64 random(42);
  std::string text;
  for (int i = 0; i < kTokens / morvalde::kFieldsPerRecord; ++i) {
    for (int j = 0; j < 4; ++j) text += std::to_string(random() % 100000) + ' ';
    for (int j = 4; j < morvalde::kFieldsPerRecord; ++j) {
      const bool last = j == morvalde::kFieldsPerRecord - 1;
      const bool out_of_plane = j == 6 || j == 9 || j == 10 || j == 11;
      if (style == "plane" && out_of_plane) {
        text += "0.000000 ";
        continue;
      }
      const bool results = style == "results" || style == "plane";
      const std::string column = !results ? style : last ? "exponent" : "fixed";
      text += one_token(column, random) + ' ';
    }
    text += '\n';
  }
  return text;
}

// Text laid out as the input buffer holds it for the in-buffer readers: a
// whole number of 64-byte chunks (`size`), then the zero padding they may
// look into; with room for the token index.
struct Indexable {
  std::string text;
  std::size_t size;
  std::vector<std::uint32_t> edges;
};

Indexable indexable(std::string text) {
  const std::size_t size = (text.size() + 63) / 64 * 64;
  text.append(size - text.size(), ' ');
  text.append(128, '\0');
  return {std::move(text), size, std::vector<std::uint32_t>(morvalde::token_index_room(size))};
}

// Finds the tokens of `text` (a multiple of 64 bytes, padded after) and
// reads them all with the kernel's reader of one real (an indirect call a
// token); returns the sum of their bit patterns, or sets `refused` when the
// reader does not take one.
std::uint32_t read_all(const morvalde::Kernel& kernel, const std::string& text,
                       std::size_t size, std::uint32_t* edges, bool& refused) {
  const std::size_t count = morvalde::index_tokens(text.data(), size, edges);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    morvalde::ShortDecimal d;
    if (!kernel.read_real(text.data() + edges[2 * i],
                          static_cast<int>(edges[2 * i + 1] - edges[2 * i]), d)) {
      refused = true;
      break;
    }
    sum += morvalde::short_decimal_to_binary32(d.negative, d.digits, d.exponent);
  }
  return sum;
}

// Records (four integers, eleven reals of the style) through a kernel's
// stretch converter, as the program converts them: the token index, the
// record reader and the entries' stores, written to the null device.
// Items are tokens.
void kernel_records(benchmark::State& state, const morvalde::Kernel* kernel,
                    const std::string& style) {
  if (!kernel->runs_here()) {
    state.SkipWithError("this processor lacks the kernel's instructions");
    return;
  }
  auto [text, size, edges] = indexable(records(style));
  std::FILE* sink = std::fopen("/dev/null", "wb");
  morvalde::OutputStream output(sink);
  constexpr std::size_t kRecords = kTokens / morvalde::kFieldsPerRecord;
  morvalde::StretchMemory memory;
  for (auto _ : state) {
    std::size_t count;
    bool end_of_text = false;
    if (kernel->convert_stretch(text.data(), size, edges.data(), count, end_of_text, output,
                                memory) != kRecords) {
      state.SkipWithError("a record was refused");
      break;
    }
  }
  output.close();
  state.SetItemsProcessed(state.iterations() * kRecords * morvalde::kFieldsPerRecord);
}

// Finding the tokens alone, the first stage of every kernel.
void token_index(benchmark::State& state, const morvalde::Kernel* kernel) {
  if (!kernel->runs_here()) {
    state.SkipWithError("this processor lacks the kernel's instructions");
    return;
  }
  auto [text, size, edges] = indexable(tokens("fixed"));
  for (auto _ : state) {
    bool end_of_text = false;
    const std::size_t count = kernel->index_tokens(text.data(), size, edges.data(), end_of_text);
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(edges.data());
  }
  state.SetItemsProcessed(state.iterations() * kTokens);
}

// A kernel's reader of one real token, on every token of the style.
void token_reader(benchmark::State& state, const morvalde::Kernel* kernel,
                  const std::string& style) {
  if (!kernel->runs_here()) {
    state.SkipWithError("this processor lacks the kernel's instructions");
    return;
  }
  auto [text, size, edges] = indexable(tokens(style));
  for (auto _ : state) {
    bool refused = false;
    const std::uint32_t sum = read_all(*kernel, text, size, edges.data(), refused);
    if (refused) {
      state.SkipWithError("token not taken by the reader");
      break;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kTokens);
}

// Every stage of every kernel of the build.  A reader of one token that
// several kernels share is timed once, under the least of them (the
// AVX2 and AVX-512 kernels read one token at a time with the SSE4.2
// readers).
const bool kKernelBenchmarks = [] {
  const auto kernels = morvalde::built_kernels();
  for (const morvalde::Kernel* kernel : kernels) {
    const std::string name = kernel->name;
    for (const char* style : {"results", "plane", "fixed", "scientific", "shortest"})
      benchmark::RegisterBenchmark(("kernel_records/" + name + "/" + style).c_str(),
                                   kernel_records, kernel, std::string(style));
    benchmark::RegisterBenchmark(("token_index/" + name).c_str(), token_index, kernel);
  }
  std::vector<bool (*)(const char*, int, morvalde::ShortDecimal&)> timed;
  for (auto each = kernels.rbegin(); each != kernels.rend(); ++each) {
    const morvalde::Kernel* kernel = *each;
    if (std::find(timed.begin(), timed.end(), kernel->read_real) != timed.end()) continue;
    timed.push_back(kernel->read_real);
    for (const char* style : {"fixed", "scientific", "shortest", "tie"})
      benchmark::RegisterBenchmark(
          (std::string("token_reader/") + kernel->name + "/" + style).c_str(), token_reader,
          kernel, std::string(style));
  }
  return true;
}();

void field_read(benchmark::State& state, const std::string& style) {
  const std::string text = tokens(style);
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  for (auto _ : state) {
    std::rewind(file);
    morvalde::InputStream input(file);
    morvalde::ResultTextReader reader(input);
    float value;
    std::uint32_t sum = 0;
    while (reader.read_field(value) == 1) sum += std::bit_cast<std::uint32_t>(value);
    benchmark::DoNotOptimize(sum);
  }
  std::fclose(file);
  state.SetItemsProcessed(state.iterations() * kTokens);
}

BENCHMARK_CAPTURE(field_read, fixed, std::string("fixed"));
BENCHMARK_CAPTURE(field_read, shortest, std::string("shortest"));
BENCHMARK_CAPTURE(field_read, long, std::string("long"));
BENCHMARK_CAPTURE(field_read, tie, std::string("tie"));

}  // namespace
