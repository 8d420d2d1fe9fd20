/*
 * Arithmetic on unsigned integers held as 32-bit limbs in a fixed array. Multiplication and
 * shifting work in place, and both end by dropping zero top limbs, so zero has no limbs and equal
 * values have equal sizes. Comparison relies on that form to decide by size first.
 */
#include "number/big_integer.h"

#include <cstdlib>

namespace morvalde {
namespace {

// The largest power of five that fits a 32-bit limb factor: 5^13 = 1220703125.
constexpr int kLimbPowerOfFive = 13;
constexpr std::uint32_t kPowersOfFive[kLimbPowerOfFive + 1] = {
    1,       5,        25,        125,       625,
    3125,    15625,    78125,     390625,    1953125,
    9765625, 48828125, 244140625, 1220703125};

// The operands' sizes are bounded by the callers; running past the capacity
// would be a fault in this program, never a property of the input.
void check_capacity(bool fits) {
  if (!fits) std::abort();
}

}  // namespace

BigInteger::BigInteger(std::uint64_t value) {
  while (value != 0) {
    limbs_[size_++] = static_cast<std::uint32_t>(value);
    value >>= 32;
  }
}

void BigInteger::multiply_add(std::uint32_t factor, std::uint32_t addend) {
  std::uint64_t carry = addend;
  for (int i = 0; i < size_; ++i) {
    // At most (2^32 - 1)^2 + 2^32 - 1, which is below 2^64, so the sum cannot wrap.
    const std::uint64_t product =
        static_cast<std::uint64_t>(limbs_[i]) * factor + carry;
    limbs_[i] = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) {
    check_capacity(size_ < kLimbs);
    limbs_[size_++] = static_cast<std::uint32_t>(carry);
  }
  while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
}

void BigInteger::multiply_by_power_of_five(int power) {
  // For example, 5^30 takes two factors of 5^13 and then 5^4 = 625.
  for (; power >= kLimbPowerOfFive; power -= kLimbPowerOfFive)
    multiply_add(kPowersOfFive[kLimbPowerOfFive]);
  if (power > 0) multiply_add(kPowersOfFive[power]);
}

void BigInteger::shift_left(int bits) {
  if (size_ == 0 || bits == 0) return;
  const int limb_shift = bits / 32;
  const int bit_shift = bits % 32;
  check_capacity(size_ + limb_shift + 1 <= kLimbs);
  // Kept apart because the other branch would shift a 32-bit limb by 32, which is undefined.
  if (bit_shift == 0) {
    for (int i = size_ - 1; i >= 0; --i) limbs_[i + limb_shift] = limbs_[i];
  } else {
    limbs_[size_ + limb_shift] = limbs_[size_ - 1] >> (32 - bit_shift);
    // From the top down, so that no limb is overwritten before it is read.
    for (int i = size_ - 1; i > 0; --i)
      limbs_[i + limb_shift] =
          (limbs_[i] << bit_shift) | (limbs_[i - 1] >> (32 - bit_shift));
    limbs_[limb_shift] = limbs_[0] << bit_shift;
  }
  for (int i = 0; i < limb_shift; ++i) limbs_[i] = 0;
  // Counts the spill limb even when whole-limb moves left it unwritten: limbs above size_ are
  // always zero, and the trim drops it.
  size_ += limb_shift + 1;
  while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
}

int compare(const BigInteger& a, const BigInteger& b) {
  if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
  for (int i = a.size_ - 1; i >= 0; --i)
    if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
  return 0;
}

}  // namespace morvalde
