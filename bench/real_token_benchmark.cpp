// The real-token conversion alone, apart from file I/O: nanoseconds per
// token for each style of token, through the in-buffer scanner with the fast
// conversion (the path of whole records) and through the field read (the
// path of everything else).
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "decimal_to_binary32.h"
#include "input_stream.h"
#include "result_record.h"
#include "token_scan.h"

namespace {

constexpr int kTokens = 10000;

// kTokens tokens of one style, separated by spaces.
std::string tokens(const std::string& style) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> fixed(-999.0, 999.0), exponent(-20, 20);
  std::string text;
  char token[512];
  for (int i = 0; i < kTokens; ++i) {
    const double scaled = std::pow(10.0, exponent(random)) * (random() & 1 ? -1 : 1);
    if (style == "fixed") {
      std::snprintf(token, sizeof token, "%10.6f", fixed(random));
    } else if (style == "scientific") {
      std::snprintf(token, sizeof token, "%15.7E", scaled);
    } else if (style == "shortest") {
      std::snprintf(token, sizeof token, "%.9g", static_cast<double>(static_cast<float>(scaled)));
    } else if (style == "long") {  // 40 digits: past the fast path's 19
      std::snprintf(token, sizeof token, "%.39e", scaled);
    } else {  // "tie": exactly halfway between two binary32 values
      std::snprintf(token, sizeof token, "%d", 16777217 + 2 * static_cast<int>(random() % 1000000));
    }
    text += token;
    text += ' ';
  }
  return text;
}

void in_buffer(benchmark::State& state, const std::string& style) {
  std::string text = tokens(style);
  text.append(256, '\0');  // the padding the scanner may look into
  for (auto _ : state) {
    morvalde::TokenScanner scan(text.data());
    std::uint32_t sum = 0;
    for (int i = 0; i < kTokens; ++i) {
      morvalde::ShortDecimal d;
      if (scan.real(d)) {
        sum += morvalde::short_decimal_to_binary32(d.negative, d.digits, d.exponent);
      } else {
        state.SkipWithError("token not taken by the in-buffer scanner");
        break;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kTokens);
}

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

BENCHMARK_CAPTURE(in_buffer, fixed, std::string("fixed"));
BENCHMARK_CAPTURE(in_buffer, scientific, std::string("scientific"));
BENCHMARK_CAPTURE(in_buffer, shortest, std::string("shortest"));
BENCHMARK_CAPTURE(in_buffer, tie, std::string("tie"));
BENCHMARK_CAPTURE(field_read, fixed, std::string("fixed"));
BENCHMARK_CAPTURE(field_read, shortest, std::string("shortest"));
BENCHMARK_CAPTURE(field_read, long, std::string("long"));
BENCHMARK_CAPTURE(field_read, tie, std::string("tie"));

}  // namespace
