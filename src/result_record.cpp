#include "result_record.h"

#include <bit>
#include <cstring>

#include "decimal_number.h"
#include "decimal_to_binary32.h"
#include "output_stream.h"
#include "token_scan.h"

namespace morvalde {
namespace {

// Space, and tab, LF, VT, FF, CR (9 to 13).
constexpr bool is_white_space(int c) { return c == ' ' || (c >= 9 && c <= 13); }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

void store_little_endian(std::uint32_t value, unsigned char* out) {
  out[0] = static_cast<unsigned char>(value);
  out[1] = static_cast<unsigned char>(value >> 8);
  out[2] = static_cast<unsigned char>(value >> 16);
  out[3] = static_cast<unsigned char>(value >> 24);
}

}  // namespace

void store_entry(const std::uint32_t (&values)[kFieldsPerRecord], unsigned char* entry) {
  for (int i = 0; i < kFieldsPerRecord; ++i) store_little_endian(values[i], entry + 4 * i);
}

void encode_entry(const ResultRecord& record, unsigned char* entry) {
  std::uint32_t values[kFieldsPerRecord];
  for (int i = 0; i < 4; ++i) values[i] = static_cast<std::uint32_t>(record.head[i]);
  for (int row = 0; row < 3; ++row) {
    values[4 + 3 * row] = std::bit_cast<std::uint32_t>(record.a[row]);
    values[5 + 3 * row] = std::bit_cast<std::uint32_t>(record.b[row]);
    values[6 + 3 * row] = std::bit_cast<std::uint32_t>(record.c[row]);
  }
  values[13] = std::bit_cast<std::uint32_t>(record.tail[0]);
  values[14] = std::bit_cast<std::uint32_t>(record.tail[1]);
  store_entry(values, entry);
}

void ResultTextReader::read_header(char* line, int limit) {
  int taken = 0;
  while (taken < limit - 1) {
    int c = peek();
    if (c < 0) break;
    input_.advance();
    if (c == '\r' && look() == '\n') {
      input_.advance();
      c = '\n';
    }
    line[taken++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (limit > 0) line[taken] = '\0';
}

// Runs over the buffer directly and looks for more input only at its end: a
// run of white space, or of other characters, may cross megabytes.
int ResultTextReader::skip_run(bool white_space) {
  for (;;) {
    const char* p = input_.position();
    const char* const end = input_.end();
    while (p < end && is_white_space(static_cast<unsigned char>(*p)) == white_space) ++p;
    input_.advance_to(p);
    if (p < end) return static_cast<unsigned char>(*p);
    if (!input_.refill()) {
      end_of_input_ = true;
      return -1;
    }
  }
}

int ResultTextReader::skip_white_space() { return skip_run(true); }

void ResultTextReader::discard_token() { skip_run(false); }

int ResultTextReader::read_field(std::int32_t& value) {
  int c = skip_white_space();
  if (c < 0) return -1;
  const bool negative = c == '-';
  if (c == '+' || c == '-') {
    input_.advance();
    c = peek();
    if (c < 0) return -1;
  }
  if (!is_digit(c)) {
    discard_token();
    return 0;
  }
  std::uint32_t magnitude = 0;  // wraps modulo 2^32
  do {
    magnitude = magnitude * 10 + static_cast<std::uint32_t>(c - '0');
    input_.advance();
    c = peek();
  } while (is_digit(c));
  value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
  return 1;
}

int ResultTextReader::read_field(float& value) {
  int c = skip_white_space();
  if (c < 0) return -1;
  DecimalNumber number;
  number.negative = c == '-';
  if (c == '+' || c == '-') {
    input_.advance();
    c = peek();
  }
  bool any_digit = false;
  for (; is_digit(c); c = peek()) {
    number.push_digit(static_cast<unsigned>(c - '0'), false);
    any_digit = true;
    input_.advance();
  }
  if (c == '.') {
    input_.advance();
    for (c = peek(); is_digit(c); c = peek()) {
      number.push_digit(static_cast<unsigned>(c - '0'), true);
      any_digit = true;
      input_.advance();
    }
  }
  if (!any_digit) {
    if (c < 0) return -1;
    discard_token();
    return 0;
  }
  if (c == 'e' || c == 'E') {
    input_.advance();
    c = peek();
    const bool negative_exponent = c == '-';
    if (c == '+' || c == '-') {
      input_.advance();
      c = peek();
    }
    std::int64_t exponent = 0;
    for (; is_digit(c); c = peek()) {
      if (exponent < kExponentLimit) exponent = exponent * 10 + (c - '0');
      input_.advance();
    }
    number.exponent += negative_exponent ? -exponent : exponent;
  }
  value = std::bit_cast<float>(decimal_to_binary32(number));
  return 1;
}

namespace {

// Bytes of input the fast path wants ahead of it: far more than a record of
// common tokens takes, so that it rarely gives a record back for want of
// data.
constexpr std::size_t kFastWindow = 4096;

}  // namespace

bool ResultTextReader::read_values_in_buffer(std::uint32_t (&values)[kFieldsPerRecord]) {
  if (input_.available() < kFastWindow) input_.top_up(kFastWindow);
  const char* const end = input_.end();
  TokenScanner scan(input_.position());
  // Each token must stop at a character before the end of the data: one
  // that runs to the end sets the end-of-input indicator, and one that
  // stops at the end of the buffer may go on in the next block.
  for (int i = 0; i < 4; ++i)
    if (!scan.integer(values[i]) || scan.position() >= end) return false;
  for (int i = 4; i < kFieldsPerRecord; ++i) {
    ShortDecimal decimal;
    if (!scan.real(decimal) || scan.position() >= end) return false;
    values[i] = short_decimal_to_binary32(decimal.negative, decimal.digits, decimal.exponent);
  }
  input_.advance_to(scan.position());
  return true;
}

int ResultTextReader::read_record(ResultRecord& record) {
  int tally = 0;
  for (std::int32_t& head : record.head) tally += read_field(head);
  for (int row = 0; row < 3; ++row) {
    tally += read_field(record.a[row]);
    tally += read_field(record.b[row]);
    tally += read_field(record.c[row]);
  }
  for (float& tail : record.tail) tally += read_field(tail);
  return tally;
}

void convert_results(ResultTextReader& reader, OutputStream& output,
                     char* line) {
  ResultRecord record;
  std::uint32_t values[kFieldsPerRecord];
  reader.read_header(line, kHeaderLimit);
  while (!reader.end_of_input() && output.error() == 0) {
    if (reader.read_values_in_buffer(values)) {
      store_entry(values, output.claim(kEntrySize));
      continue;
    }
    const int tally = reader.read_record(record);
    // A pass that ran into the end of the input is not written even when it
    // stored all fifteen values: its last number may have been cut short.
    if (tally == kFieldsPerRecord && !reader.end_of_input())
      encode_entry(record, output.claim(kEntrySize));
  }
}

}  // namespace morvalde
