#include "token_cases.h"

namespace morvalde::testing {
namespace {

std::string padded(const std::string& token) { return token + " " + std::string(64, '\0'); }

}  // namespace

std::ostream& operator<<(std::ostream& out, const std::optional<Decimal>& d) {
  if (!d) return out << "refused";
  return out << (d->negative ? "-" : "+") << d->digits << "e" << d->exponent;
}

std::optional<Decimal> read_real(const Kernel& kernel, const std::string& token) {
  const std::string text = padded(token);
  ShortDecimal d;
  if (!kernel.read_real(text.data(), static_cast<int>(token.size()), d)) return std::nullopt;
  return Decimal{d.negative, d.digits, d.exponent};
}

std::optional<std::uint32_t> read_integer(const Kernel& kernel, const std::string& token) {
  const std::string text = padded(token);
  std::uint32_t value;
  if (!kernel.read_integer(text.data(), static_cast<int>(token.size()), value))
    return std::nullopt;
  return value;
}

std::vector<std::pair<std::string, std::optional<Decimal>>> real_cases() {
  const std::optional<Decimal> refused;
  return {
      {"0", Decimal{false, 0, 0}},
      {"-297.905569", Decimal{true, 297905569, -6}},
      {"+1.5E+05", Decimal{false, 15, 4}},
      {"-1.0862369E-06", Decimal{true, 10862369, -13}},
      {"5567325.9634", Decimal{false, 55673259634, -4}},
      {".5", Decimal{false, 5, -1}},
      {"5.", Decimal{false, 5, 0}},
      {"-.5e-1", Decimal{true, 5, -2}},
      {"000.000100", Decimal{false, 100, -6}},
      {"1e1234", Decimal{false, 1, 1234}},
      {"1234567890123456", Decimal{false, 1234567890123456, 0}},  // 16 characters
      {"123456789012345.6", Decimal{false, 1234567890123456, -1}},
      {"1234567890.123456789", Decimal{false, 1234567890123456789, -9}},
      {"-9999999999999999.999", Decimal{true, 9999999999999999999u, -3}},
      // More than 16 digits in a part, 19 in all, or four in the exponent.
      {"12345678901234567", refused},
      {"0.12345678901234567", refused},
      {"1234567890.1234567890", refused},
      {"1e12345", refused},
      // Not of the token form, or only part of it: the field reads decide.
      {"-", refused}, {".", refused}, {"-.", refused}, {"+e5", refused},
      {"e5", refused}, {"1e", refused}, {"1e+", refused}, {"1.2.3", refused},
      {"1.5x", refused}, {"1-2", refused}, {"--1", refused}, {"1e5.0", refused},
      {"1e5e3", refused}, {"nan", refused}, {"1,5", refused}, {"\xd9\xa1", refused},
      // Signs past the first byte anywhere but right after the mark.
      {"1e5-", refused}, {"1e+5-", refused}, {"1-5e3", refused}, {"1e-+5", refused},
      {"-1e5+3", refused}, {"1.-5", refused},
      {std::string("1\0" "2", 3), refused},
      {"1234567890123456789012345678901234", refused},  // 32 characters or more
      // Values the fast conversion leaves to the exact one, or that read as
      // a zero or an infinity.
      {"16777219", Decimal{false, 16777219, 0}},  // a tie, the even neighbour above
      {"-0.0", Decimal{true, 0, -1}},
      {"1e-46", Decimal{false, 1, -46}},
      {"-1e39", Decimal{true, 1, 39}},
      {"1.17549435e-38", Decimal{false, 117549435, -46}},  // near the least normal
      {"1e-9999", Decimal{false, 1, -9999}},
  };
}

std::vector<std::pair<std::string, std::optional<std::uint32_t>>> integer_cases() {
  const std::optional<std::uint32_t> refused;
  return {
      {"13388", 13388u},
      {"-2", 0xFFFFFFFEu},
      {"+7", 7u},
      {"4294967296", 0u},                          // modulo 2^32
      {"1234567890123456", 0x3C8ABAC0u},          // 16 digits, modulo 2^32
      {"-0000000000000001", 0xFFFFFFFFu},          // 16 digits after the sign
      {"12345678901234567", refused},              // 17 digits
      {"12.5", refused}, {"-", refused}, {"+-1", refused}, {"1e5", refused},
      {"x1", refused},
  };
}

}  // namespace morvalde::testing
