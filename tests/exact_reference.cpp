/*
 * Converts decimal tokens to binary32 with exact integer arithmetic, and writes the exact decimal
 * text of the midpoint between two neighbouring patterns. A token is first reduced to an integer
 * times a power of ten, and magnitudes far outside the binary32 range are settled at once. The
 * rest becomes a fraction of two big integers, and a binary search over the patterns compares it
 * with exact midpoints, so nothing is rounded before the final choice. A value exactly on a
 * midpoint goes to the smaller magnitude. Both public functions take their midpoints from the same
 * helper.
 */
#include "exact_reference.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace morvalde::testing {
namespace {

// Unsigned big integer, base 2^32, least significant limb first, no leading
// zero limbs.
using Big = std::vector<std::uint32_t>;

void trim(Big& a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

// Zero is the empty vector, so appending a digit as a * 10 + digit starts from nothing, and
// leading zeros leave it empty. The 64-bit sum can't overflow, since (2^32 - 1)^2 + (2^32 - 1) <
// 2^64.
void mul_small(Big& a, std::uint32_t m, std::uint32_t add = 0) {
  std::uint64_t carry = add;
  for (auto& limb : a) {
    std::uint64_t t = std::uint64_t{limb} * m + carry;
    limb = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  if (carry) a.push_back(static_cast<std::uint32_t>(carry));
  trim(a);
}

void shl(Big& a, long bits) {
  // Zero must stay empty: the limbs inserted below would otherwise be leading zeros.
  if (a.empty()) return;
  a.insert(a.begin(), static_cast<std::size_t>(bits / 32), 0u);
  const int s = static_cast<int>(bits % 32);
  // A whole-limb shift ends here, because the loop would shift a 32-bit limb by 32, which is
  // undefined.
  if (s == 0) return;
  std::uint32_t carry = 0;
  for (auto& limb : a) {
    std::uint32_t next = limb >> (32 - s);
    limb = (limb << s) | carry;
    carry = next;
  }
  if (carry) a.push_back(carry);
}

int cmp(const Big& a, const Big& b) {
  // More limbs means a larger number only because neither operand has leading zero limbs.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

Big pow10(long k) {
  Big r{1};
  for (long i = 0; i < k; ++i) mul_small(r, 10);
  return r;
}

std::string to_decimal(Big a) {
  if (a.empty()) return "0";
  std::string digits;
  while (!a.empty()) {
    std::uint64_t rem = 0;
    for (std::size_t i = a.size(); i-- > 0;) {
      std::uint64_t cur = (rem << 32) | a[i];
      a[i] = static_cast<std::uint32_t>(cur / 10);
      rem = cur % 10;
    }
    trim(a);
    digits.push_back(static_cast<char>('0' + rem));
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// The midpoint above `pattern` as m * 2^f with m odd.
void midpoint(std::uint32_t pattern, std::uint64_t& m, long& f) {
  const std::uint32_t field = pattern >> 23, frac = pattern & 0x7FFFFF;
  const std::uint64_t s = field == 0 ? frac : (frac | 0x800000u);
  const long k = field == 0 ? -149 : static_cast<long>(field) - 150;
  // m has at most 25 bits, so callers can narrow it to 32. Pattern 0 gives m = 1, f = -150, half
  // the least subnormal.
  m = 2 * s + 1;
  f = k - 1;
}

}  // namespace

std::uint32_t reference_binary32(std::string_view token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-'))
    negative = token[i++] == '-';
  Big digits;
  long length = 0;  // digits from the first non-zero one on
  long exponent = 0;
  bool fraction = false;
  for (; i < token.size(); ++i) {
    const char c = token[i];
    if (c == '.') {
      fraction = true;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      mul_small(digits, 10, static_cast<std::uint32_t>(c - '0'));
      // Counts nothing while digits is still zero: "0.05" ends with length 1 and exponent -2.
      length += !digits.empty();
      if (fraction) --exponent;
    } else {
      break;
    }
  }
  if (i < token.size()) {  // the exponent mark
    ++i;
    bool negative_exponent = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
      negative_exponent = token[i++] == '-';
    long e = 0;
    for (; i < token.size(); ++i)
      e = std::min(e * 10 + (token[i] - '0'), 1'000'000'000L);
    exponent += negative_exponent ? -e : e;
  }
  const std::uint32_t sign = negative ? 0x80000000u : 0u;
  if (digits.empty()) return sign;
  // digits has `length` decimal digits, so x lies in
  // [10^(length - 1 + exponent), 10^(length + exponent)).
  if (length - 1 + exponent >= 39) return sign | 0x7F800000u;  // >= 10^39 > 2^128
  // These two range checks also bound the power of ten built below by the token's length, however
  // large its written exponent.
  if (length + exponent <= -46) return sign;  // < 10^-46 < 2^-150
  // x = digits * 10^exponent; with x = left / right, compare
  // left * 2^-f with m * right for each midpoint m * 2^f.
  Big left = digits;
  Big right{1};
  if (exponent >= 0) {
    Big p = pow10(exponent);
    Big product(left.size() + p.size() + 1, 0);
    for (std::size_t a = 0; a < left.size(); ++a) {
      std::uint64_t carry = 0;
      for (std::size_t b = 0; b < p.size(); ++b) {
        std::uint64_t t = std::uint64_t{left[a]} * p[b] + product[a + b] + carry;
        product[a + b] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
      for (std::size_t k = a + p.size(); carry; ++k) {
        std::uint64_t t = std::uint64_t{product[k]} + carry;
        product[k] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
    }
    trim(product);
    left = product;
  } else {
    right = pow10(-exponent);
  }
  // Is x at or below the midpoint above `pattern`?
  auto at_or_below = [&](std::uint32_t pattern) {
    std::uint64_t m;
    long f;
    midpoint(pattern, m, f);
    Big l = left, r = right;
    mul_small(r, static_cast<std::uint32_t>(m));
    // Shifts whichever side keeps both numbers whole.
    if (f >= 0) shl(r, f); else shl(l, -f);
    return cmp(l, r) <= 0;
  };
  // Smallest pattern whose upper midpoint is at or above x; infinity if none.
  std::uint32_t lo = 0, hi = 0x7F800000u;
  // For 16777219, pattern 0x4B800001 has m = 16777219, f = 0; equality counts as at or below, so
  // the tie stays there. Infinity itself is never tested, as mid < hi.
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (at_or_below(mid)) hi = mid; else lo = mid + 1;
  }
  return sign | lo;
}

std::string exact_midpoint_text(std::uint32_t pattern) {
  std::uint64_t m;
  long f;
  midpoint(pattern, m, f);
  Big value{static_cast<std::uint32_t>(m)};
  if (f >= 0) {
    shl(value, f);
    return to_decimal(value);
  }
  for (long i = 0; i < -f; ++i) mul_small(value, 5);  // m * 2^f = m * 5^-f / 10^-f
  std::string digits = to_decimal(value);
  const std::size_t places = static_cast<std::size_t>(-f);
  // Pads so that one digit stands before the point: for pattern 0, 5^150 has 105 digits and 150
  // places, so 46 zeros go in front.
  if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
  const std::size_t whole = digits.size() - places;
  return digits.substr(0, whole) + "." + digits.substr(whole);
}

}  // namespace morvalde::testing
