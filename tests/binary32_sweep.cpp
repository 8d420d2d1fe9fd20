// Sweeps of binary32: for every positive finite value (or every stride-th,
// with the edges of every binade), the shortest round-trip decimal and the
// nine-digit decimal read back as the value itself, and the midpoint to the
// next value, printed exactly, reads as the smaller of the two; the midpoint
// nudged down in its last place, or down with a tail of nines, reads as the
// smaller, and nudged up in its last place, or up by a tail of zeros and a
// one, as the larger.  Reading goes through the conversion stages directly:
// the in-buffer readers with the fast path for short tokens, and the digit
// accumulator with the fast and exact paths for all of them, and every
// kernel's readers of one token and of whole records that the processor
// runs.
//
//   morvalde_sweep STRIDE      (1: every value; two threads or more)
#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "exact_reference.h"
#include "kernels/kernel.h"
#include "number/decimal_number.h"
#include "number/decimal_to_binary32.h"
#include "number/float_layout.h"
#include "record/result_record.h"
#include "tokens/token_index.h"
#include "tokens/token_scan.h"

namespace {

using morvalde::DecimalNumber;

constexpr std::uint32_t kLargestFinite = 0x7F7FFFFF;

// A decimal in the form to_chars writes: [digits][.digits][e[+-]digits].
DecimalNumber decimal_of(std::string_view text) {
  DecimalNumber n;
  std::size_t i = 0;
  bool fraction = false;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.') {
      fraction = true;
    } else {
      n.push_digit(static_cast<unsigned>(text[i] - '0'), fraction);
    }
  }
  if (i < text.size()) {
    int exponent = 0;
    std::from_chars(text.data() + i + 1 + (text[i + 1] == '+'), text.data() + text.size(), exponent);
    n.exponent += exponent;
  }
  return n;
}

std::uint32_t read_with_accumulator(std::string_view text) {
  return morvalde::decimal_to_binary32(decimal_of(text));
}

// Through a reader of one token, as the fast path of a record reads it:
// `taken` false when it refuses the token.
std::uint32_t read_in_buffer(std::string_view text,
                             bool (*read_real)(const char*, int, morvalde::ShortDecimal&),
                             bool& taken) {
  char buffer[256] = {};
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = ' ';
  morvalde::ShortDecimal d;
  taken = read_real(buffer, static_cast<int>(text.size()), d);
  return taken ? morvalde::short_decimal_to_binary32(d.negative, d.digits, d.exponent) : 0;
}

// Through a kernel's reader of whole records: the eleven reals of a record
// in `patterns` (false when it refuses the record), its four integers zero.
bool read_record_of(const morvalde::Kernel& kernel, const std::string_view (&reals)[11],
                    std::uint32_t (&patterns)[11]) {
  char buffer[512 + 128] = {};
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    buffer[at++] = '0';
    buffer[at++] = ' ';
  }
  for (const std::string_view real : reals) {
    std::copy(real.begin(), real.end(), buffer + at);
    at += real.size();
    buffer[at++] = ' ';
  }
  const std::size_t size = (at + 63) / 64 * 64;
  std::fill(buffer + at, buffer + size, ' ');
  std::uint32_t edges[morvalde::token_index_room(512)];
  bool end_of_text = false;  // the sweep's texts hold none
  std::uint32_t values[morvalde::kFieldsPerRecord];
  if (kernel.index_tokens(buffer, size, edges, end_of_text) != morvalde::kFieldsPerRecord ||
      !kernel.read_record(buffer, edges, values))
    return false;
  std::copy(values + 4, values + morvalde::kFieldsPerRecord, patterns);
  return true;
}

// The decimal digits (a point may stand among them) with one unit added to or
// taken from the last place, carrying or borrowing as needed.
std::string step_last_digit(std::string digits, int step) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] == '.') continue;
    if (step > 0 && digits[i] == '9') {
      digits[i] = '0';
      continue;
    }
    if (step < 0 && digits[i] == '0') {
      digits[i] = '9';
      continue;
    }
    digits[i] = static_cast<char>(digits[i] + step);
    return digits;
  }
  return step > 0 ? "1" + digits : digits;  // all nines: one more digit in front
}

struct Sweep {
  std::atomic<std::uint64_t> checks{0};
  std::atomic<std::uint64_t> failures{0};
  std::atomic<std::uint64_t> shortest_ties{0};
  std::mutex report;
  // The kernels' readers of one token other than the portable one, each
  // once, and the kernels that read a record at once, of those the
  // processor runs.
  std::vector<bool (*)(const char*, int, morvalde::ShortDecimal&)> token_readers;
  std::vector<const morvalde::Kernel*> record_readers;

  Sweep() {
    for (const morvalde::Kernel* kernel : morvalde::built_kernels()) {
      if (!kernel->runs_here()) continue;
      if (kernel->read_real != morvalde::kPortableKernel.read_real &&
          std::find(token_readers.begin(), token_readers.end(), kernel->read_real) ==
              token_readers.end())
        token_readers.push_back(kernel->read_real);
      if (kernel->read_by_form != nullptr) record_readers.push_back(kernel);
    }
  }

  void expect(std::uint32_t got, std::uint32_t expected, const char* what, std::string_view text) {
    ++checks;
    if (got != expected) fail(got, expected, what, text);
  }

  void fail(std::uint32_t got, std::uint32_t expected, const char* what, std::string_view text) {
    if (++failures <= 20) {
      std::lock_guard<std::mutex> lock(report);
      std::printf("%s: \"%.*s\" read as %08X, expected %08X\n", what,
                  static_cast<int>(text.size()), text.data(), got, expected);
    }
  }

  void check(std::uint32_t pattern) {
    const float value = std::bit_cast<float>(pattern);
    char text[256];

    // Round trips, through every reader.  The readers of whole records get
    // the four tokens (both forms, with and without a minus) in turn in the
    // eleven real places of a record.
    char negated[2][256];  // '-' and the token: the forms view it
    std::string_view forms[2][2];
    std::uint32_t in_buffer[2] = {~0u, ~0u};  // what the portable reader gives
    for (int form = 0; form < 2; ++form) {
      const auto end = form == 0
                           ? std::to_chars(text, text + sizeof text, value).ptr
                           : std::to_chars(text, text + sizeof text, value,
                                           std::chars_format::scientific, 8).ptr;
      const std::string_view token(text, static_cast<std::size_t>(end - text));
      const char* what = form == 0 ? "shortest" : "nine digits";
      // The shortest decimal is chosen for a reader that breaks ties to
      // even; where it is exactly the midpoint to the value below, this
      // reader's rule gives that smaller value, as the exact reference
      // confirms.
      std::uint32_t expected = pattern;
      const std::uint32_t read = read_with_accumulator(token);
      if (form == 0 && read == pattern - 1 &&
          morvalde::testing::reference_binary32(token) == pattern - 1) {
        expected = pattern - 1;
        ++shortest_ties;
      }
      expect(read, expected, what, token);
      bool taken;
      const std::uint32_t scanned =
          read_in_buffer(token, morvalde::kPortableKernel.read_real, taken);
      if (taken) expect(scanned, expected, what, token);
      negated[form][0] = '-';
      std::copy(token.begin(), token.end(), negated[form] + 1);
      forms[form][0] = std::string_view(negated[form] + 1, token.size());
      forms[form][1] = std::string_view(negated[form], token.size() + 1);
      if (taken) in_buffer[form] = scanned;
      // Every reader of one token takes what the portable one takes.
      for (const auto read_real : token_readers) {
        bool other_taken;
        const std::uint32_t other = read_in_buffer(token, read_real, other_taken);
        expect(other_taken ? other : ~0u, taken ? scanned : ~0u, "reader of one token", token);
      }
    }
    for (const morvalde::Kernel* kernel : record_readers) {
      std::string_view reals[11];
      std::uint32_t expected[11];
      bool all_taken = true;
      for (int i = 0; i < 11; ++i) {
        const int form = i % 2;
        const int minus = i / 2 % 2;
        reals[i] = forms[form][minus];
        expected[i] = in_buffer[form] | (minus ? morvalde::kBinary32SignBit : 0u);
        all_taken &= in_buffer[form] != ~0u &&
                     static_cast<int>(reals[i].size()) <= kernel->longest_token;
      }
      std::uint32_t got[11];
      // It takes the record exactly when the portable reader takes every
      // token and none is longer than the kernel's longest.
      if (read_record_of(*kernel, reals, got) != all_taken) {
        expect(!all_taken, all_taken, "record reader takes", reals[0]);
      } else if (all_taken) {
        // One count for the eleven, the atomic counter being shared.
        checks += 11;
        for (int i = 0; i < 11; ++i)
          if (got[i] != expected[i]) fail(got[i], expected[i], kernel->name, reals[i]);
      }
    }

    // The midpoint to the next value is exact in double: 25 significant bits.
    const double next = pattern == kLargestFinite
                            ? 0x1p128
                            : static_cast<double>(std::bit_cast<float>(pattern + 1));
    const double midpoint = (static_cast<double>(value) + next) / 2;
    // Its exact decimal: from 2^24 up a whole number, printed to the units;
    // below, a fraction whose last digit is 5, printed in full (113
    // significant digits hold every binary32 midpoint).
    std::string digits, exponent;
    if (midpoint >= 0x1p24) {
      digits.assign(text, std::to_chars(text, text + sizeof text, midpoint,
                                        std::chars_format::fixed, 0).ptr);
    } else {
      const std::string exact(text, std::to_chars(text, text + sizeof text, midpoint,
                                                  std::chars_format::scientific, 112).ptr);
      digits = exact.substr(0, exact.find('e'));
      exponent = exact.substr(exact.find('e'));
      digits.erase(digits.find_last_not_of('0') + 1);
    }
    const std::uint32_t up = pattern + 1;  // infinity after the largest
    const std::string point = digits.find('.') == std::string::npos ? "." : "";

    expect(read_with_accumulator(digits + exponent), pattern, "midpoint", digits + exponent);
    const std::string below = step_last_digit(digits, -1);
    expect(read_with_accumulator(below + exponent), pattern, "midpoint down in last place",
           below + exponent);
    const std::string below_tail = below + point + "9999999999999999999999999999" + exponent;
    expect(read_with_accumulator(below_tail), pattern, "midpoint down, tail of nines", below_tail);
    const std::string above = step_last_digit(digits, +1);
    expect(read_with_accumulator(above + exponent), up, "midpoint up in last place",
           above + exponent);
    const std::string above_tail = digits + point + "0000000000000000000000000000001" + exponent;
    expect(read_with_accumulator(above_tail), up, "midpoint up, tail of zeros and a one",
           above_tail);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t stride = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
  if (stride == 0) return 2;

  // The edges of every binade, then every stride-th pattern.
  std::vector<std::uint32_t> edges;
  for (std::uint32_t field = 0; field < 255; ++field)
    for (std::uint32_t k = 0; k < 3; ++k) {
      edges.push_back((field << 23) + k);
      edges.push_back((field << 23) + 0x7FFFFF - k);
    }
  Sweep sweep;
  for (std::uint32_t p : edges) sweep.check(p);

  const std::uint64_t count = (std::uint64_t{kLargestFinite} + stride) / stride;
  constexpr std::uint64_t kChunk = 1 << 16;
  std::atomic<std::uint64_t> next_chunk{0};
  auto work = [&] {
    for (;;) {
      const std::uint64_t first = next_chunk.fetch_add(kChunk);
      if (first >= count) return;
      const std::uint64_t last = std::min(count, first + kChunk);
      for (std::uint64_t i = first; i < last; ++i)
        sweep.check(static_cast<std::uint32_t>(i * stride));
    }
  };
  const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();

  const std::uint64_t failed = sweep.failures.load();
  std::printf("binary32 sweep, stride %llu: %llu values, %llu checks\n",
              static_cast<unsigned long long>(stride),
              static_cast<unsigned long long>(count + edges.size()),
              static_cast<unsigned long long>(sweep.checks.load()));
  std::printf("shortest decimals that are exact ties, read as the smaller neighbour: %llu\n",
              static_cast<unsigned long long>(sweep.shortest_ties.load()));
  std::printf("%llu passed, %llu failed\n",
              static_cast<unsigned long long>(sweep.checks.load() - failed),
              static_cast<unsigned long long>(failed));
  return failed == 0 ? 0 : 1;
}
