// Fuzz target: arbitrary bytes read as a sequence of real fields, by the
// field read (block size from the first byte) and by the in-buffer readers
// of every kernel the processor runs (the AVX2 and AVX-512 kernels'
// reading by form among them), each token's pattern compared with the
// exact reference.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exact_reference.h"
#include "kernels/kernel.h"
#include "number/decimal_to_binary32.h"
#include "record/result_record.h"
#include "test_support.h"
#include "tokens/token_index.h"
#include "tokens/token_scan.h"

namespace {

void fail(const std::string& what, const std::string& token, std::uint32_t got,
          std::uint32_t expected) {
  std::fprintf(stderr, "%s: token \"%s\": got %08X, expected %08X\n", what.c_str(),
               token.c_str(), got, expected);
  std::abort();
}

bool is_space(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// A record of four zeros and the token in all eleven real places.
std::string fields_of(const std::string& token) {
  std::string text = "0 0 0 0 ";
  for (int i = 4; i < morvalde::kFieldsPerRecord; ++i) text += token + " ";
  return text;
}

// That record (after the record `before`, if any), padded as the input
// buffer pads its data.
std::string record_of(const std::string& token, std::size_t& size,
                      const std::string& before = "") {
  std::string text = before + fields_of(token);
  size = (text.size() + 63) / 64 * 64;
  text.append(size - text.size(), ' ');
  text.append(128, '\0');
  return text;
}

// The record after its twin, a record whose tokens have the same
// characters but every digit a 1: the same layout, so that a form learnt
// from the twin takes the record exactly when the general reader does.
std::string record_after_twin(const std::string& token, std::size_t& size) {
  std::string twin = token;
  for (char& c : twin)
    if (c >= '0' && c <= '9') c = '1';
  return record_of(token, size, fields_of(twin) + "\n");
}

// The record through a kernel's reader of whole records, alone or by the
// form of its twin; false when it refuses.
bool read_record(const morvalde::Kernel& kernel, const std::string& token, bool by_form,
                 std::uint32_t (&values)[morvalde::kFieldsPerRecord]) {
  std::size_t size;
  const std::string text = by_form ? record_after_twin(token, size) : record_of(token, size);
  std::vector<std::uint32_t> edges(morvalde::token_index_room(size));
  bool end_of_text = false;  // a 0x1A in the token is refused with it
  const std::size_t records = by_form ? 2 : 1;
  if (kernel.index_tokens(text.data(), size, edges.data(), end_of_text) !=
      records * morvalde::kFieldsPerRecord)
    return false;
  return by_form ? kernel.read_by_form(text.data(), edges.data(), values)
                 : kernel.read_record(text.data(), edges.data(), values);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t block = 1 + data[0] % 16;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  text = text.substr(0, text.find('\x1A'));

  // The field read, token by token, against the reference on the same token.
  std::FILE* file = morvalde::testing::file_holding(text);
  {
    morvalde::InputStream input(file, block);
    morvalde::ResultTextReader reader(input);
    std::size_t at = 0;
    for (;;) {
      while (at < text.size() && is_space(text[at])) ++at;
      float value;
      const int result = reader.read_field(value);
      if (result != 1) break;
      // The token the reader took is the longest run of the real form at `at`.
      std::size_t end = at;
      if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      if (end < text.size() && text[end] == '.') ++end;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        ++end;
        if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      }
      const std::string token = text.substr(at, end - at);
      const std::uint32_t expected = morvalde::testing::reference_binary32(token);
      if (std::bit_cast<std::uint32_t>(value) != expected)
        fail("field read", token, std::bit_cast<std::uint32_t>(value), expected);
      at = end;
    }
  }
  std::fclose(file);

  // The in-buffer readers on the first token, where they take it: the
  // portable one, and those of every kernel the processor runs.
  std::string padded = text;
  padded.append(200, '\0');
  const char* start = padded.data();
  while (is_space(*start)) ++start;
  const char* end = start;
  while (*end != '\0' && !is_space(*end)) ++end;
  const int length = static_cast<int>(end - start);
  if (length > 0) {
    const std::string token(start, end);
    morvalde::ShortDecimal decimal;
    const bool taken = morvalde::scan_real(start, length, decimal);
    std::uint32_t got = 0;
    if (taken) {
      got = morvalde::short_decimal_to_binary32(decimal.negative, decimal.digits,
                                                decimal.exponent);
      const std::uint32_t expected = morvalde::testing::reference_binary32(token);
      if (got != expected) fail("in-buffer reader", token, got, expected);
    }
    // Every kernel's readers: of one token, as the portable one; of the
    // record alone and by form, as the portable one up to the kernel's
    // longest token.
    for (const morvalde::Kernel* kernel : morvalde::built_kernels()) {
      if (!kernel->runs_here()) continue;
      morvalde::ShortDecimal other;
      if (kernel->read_real(start, length, other) != taken ||
          (taken && (other.negative != decimal.negative || other.digits != decimal.digits ||
                     other.exponent != decimal.exponent)))
        fail(std::string(kernel->name) + " reader of one token", token, 0, 0);
      for (const bool by_form : {false, true}) {
        if (by_form && kernel->read_by_form == nullptr) continue;
        const std::string what = std::string(kernel->name) + (by_form ? " by form" : " record");
        std::uint32_t values[morvalde::kFieldsPerRecord];
        const bool record_taken = read_record(*kernel, token, by_form, values);
        if (record_taken != (taken && length <= kernel->longest_token))
          fail(what + " takes", token, record_taken, 0);
        for (int i = 4; record_taken && i < morvalde::kFieldsPerRecord; ++i)
          if (values[i] != got) fail(what, token, values[i], got);
      }
    }
  }
  return 0;
}
