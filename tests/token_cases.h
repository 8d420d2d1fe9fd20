// Tokens and what the in-buffer readers of one token make of them, for the
// tests of those readers and of the readers of whole records.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kernels/kernel.h"

namespace morvalde::testing {

// A real token's value: (-1)^negative * digits * 10^exponent.
struct Decimal {
  bool negative;
  std::uint64_t digits;
  int exponent;
  bool operator==(const Decimal&) const = default;
};

std::ostream& operator<<(std::ostream& out, const std::optional<Decimal>& d);

// The token through a kernel's reader of one real or one integer, followed
// by white space and the zero padding the input buffer keeps after its
// data: nullopt when the reader refuses it.
std::optional<Decimal> read_real(const Kernel& kernel, const std::string& token);
std::optional<std::uint32_t> read_integer(const Kernel& kernel, const std::string& token);

// Real and integer tokens with what every reader of one token makes of
// them.
std::vector<std::pair<std::string, std::optional<Decimal>>> real_cases();
std::vector<std::pair<std::string, std::optional<std::uint32_t>>> integer_cases();

}  // namespace morvalde::testing
