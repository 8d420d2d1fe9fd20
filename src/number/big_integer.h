// A small unsigned integer of fixed capacity, with just the operations the
// exact binary32 comparison needs.  No allocation, no exceptions.
#pragma once

#include <cstdint>

namespace morvalde {

class BigInteger {
 public:
  // 1024 bits.  The exact comparison needs at most about 710: its operands
  // are a 128-digit prefix (426 bits) times at most 5^38, or a 26-bit
  // midpoint significand times at most 5^173 (402 bits), and the shift that
  // lines up their powers of two adds at most 277 bits.
  static constexpr int kLimbs = 32;

  BigInteger() = default;
  explicit BigInteger(std::uint64_t value);

  // *this = *this * factor + addend.
  void multiply_add(std::uint32_t factor, std::uint32_t addend = 0);
  // *this *= 5^power.
  void multiply_by_power_of_five(int power);
  // *this <<= bits.
  void shift_left(int bits);

  // -1, 0 or 1 as a is less than, equal to or greater than b.
  friend int compare(const BigInteger& a, const BigInteger& b);

 private:
  std::uint32_t limbs_[kLimbs] = {};  // least significant first
  int size_ = 0;                      // limbs in use; limbs_[size_ - 1] != 0
};

}  // namespace morvalde
