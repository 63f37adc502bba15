// FormatText's %f / %F of a double, at any precision, width, flags and
// buffer size, against a slow exact reference: the double's value written
// out in full with big-integer arithmetic, then rounded half away from zero.
//
// Input: 8 bytes of the double's bit pattern, 2 of precision,
// 1 of flags, 1 of width, 2 of buffer size.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/number_format.h"

namespace {

// A non-negative integer in base 10^9, lowest limb first.
using BigInt = std::vector<std::uint32_t>;
constexpr std::uint32_t kLimb = 1000000000;

void MultiplySmall(BigInt& n, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : n) {
    const std::uint64_t product = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(product % kLimb);
    carry = product / kLimb;
  }
  while (carry != 0) {
    n.push_back(static_cast<std::uint32_t>(carry % kLimb));
    carry /= kLimb;
  }
}

std::string DecimalOf(const BigInt& n) {
  std::string text = std::to_string(n.back());
  for (std::size_t i = n.size() - 1; i-- > 0;) {
    char limb[16];
    std::snprintf(limb, sizeof limb, "%09u", n[i]);
    text += limb;
  }
  return text;
}

// The exact decimal value of a finite non-negative double: mantissa m and
// exponent e with value m * 2^e; for e < 0 that is m * 5^-e / 10^-e.
void ExactDecimal(double magnitude, std::string* whole, std::string* fraction) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased = static_cast<int>(bits >> 52);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  BigInt n{static_cast<std::uint32_t>(mantissa % kLimb),
           static_cast<std::uint32_t>(mantissa / kLimb % kLimb),
           static_cast<std::uint32_t>(mantissa / kLimb / kLimb)};
  while (n.size() > 1 && n.back() == 0) n.pop_back();
  // In steps that keep a limb times the factor within 64 bits.
  for (int left = exponent; left > 0; left -= 29) {
    MultiplySmall(n, std::uint32_t{1} << (left < 29 ? left : 29));
  }
  for (int left = -exponent; left > 0; left -= 13) {
    std::uint32_t power = 1;
    for (int i = 0; i < (left < 13 ? left : 13); ++i) power *= 5;
    MultiplySmall(n, power);
  }
  std::string digits = DecimalOf(n);
  const std::size_t places = exponent < 0 ? static_cast<std::size_t>(-exponent) : 0;
  if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
  *whole = digits.substr(0, digits.size() - places);
  *fraction = digits.substr(digits.size() - places);
}

// The digits of a finite non-negative double at the precision, the dropped
// part rounded half away from zero: up exactly when the first dropped digit
// is 5 or more.
std::string RoundedDigits(double magnitude, std::size_t precision, bool alternate) {
  std::string whole, fraction;
  ExactDecimal(magnitude, &whole, &fraction);
  bool up = false;
  if (fraction.size() > precision) {
    up = fraction[precision] >= '5';
    fraction.resize(precision);
  } else {
    fraction.append(precision - fraction.size(), '0');
  }
  std::string digits = whole + fraction;
  if (up) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[i - 1];
    }
  }
  const std::size_t whole_size = digits.size() - precision;
  std::string text = digits.substr(0, whole_size);
  if (precision > 0 || alternate) text += '.';
  return text + digits.substr(whole_size);
}

// Longer precisions are refused.
constexpr int kMaxPrecision = 100000;

struct Conversion {
  bool left, plus, space, alternate, zero, upper;
  int width;      // -1: none
  int precision;  // -1: none
};

std::string Reference(double value, const Conversion& s) {
  std::string sign, body;
  const bool nan = std::isnan(value);
  const bool finite = std::isfinite(value);
  if (nan) {
    body = s.upper ? "NAN" : "nan";
  } else {
    if (std::signbit(value)) {
      sign = "-";
    } else if (s.plus) {
      sign = "+";
    } else if (s.space) {
      sign = " ";
    }
    const double magnitude = std::signbit(value) ? -value : value;
    if (finite) {
      body = RoundedDigits(magnitude,
                           static_cast<std::size_t>(s.precision < 0 ? 6 : s.precision),
                           s.alternate);
    } else {
      body = s.upper ? "INF" : "inf";
    }
  }
  const std::size_t used = sign.size() + body.size();
  const std::size_t pad =
      s.width > 0 && static_cast<std::size_t>(s.width) > used
          ? static_cast<std::size_t>(s.width) - used
          : 0;
  if (s.left) return sign + body + std::string(pad, ' ');
  if (s.zero && finite) return sign + std::string(pad, '0') + body;
  return std::string(pad, ' ') + sign + body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 14) return 0;
  std::uint64_t bits = 0;
  std::memcpy(&bits, data, 8);
  const double value = std::bit_cast<double>(bits);
  // 0 to 2047 places, the whole range where the digits of a double end;
  // rarely 16 or 100 times that (past 100000 it is refused), or negative.
  int raw_precision = data[8] | (data[9] & 7) << 8;
  if ((data[9] & 0x40) != 0) raw_precision *= 16;
  if ((data[9] & 0x20) != 0) raw_precision *= 100;
  if ((data[9] & 0x80) != 0) raw_precision = -1 - raw_precision;
  const std::uint8_t flags = data[10];
  Conversion conversion{(flags & 1) != 0,  (flags & 2) != 0,  (flags & 4) != 0,
            (flags & 8) != 0,  (flags & 16) != 0, (flags & 32) != 0,
            (flags & 64) != 0 ? data[11] : -1, raw_precision};
  // Precision as a literal ("%.12f") or through '*', where a negative one
  // means none given.
  const bool literal_precision = (flags & 128) != 0 && raw_precision >= 0;

  std::string format = "%";
  if (conversion.left) format += '-';
  if (conversion.plus) format += '+';
  if (conversion.space) format += ' ';
  if (conversion.alternate) format += '#';
  if (conversion.zero) format += '0';
  if (conversion.width >= 0) format += std::to_string(conversion.width);
  format += literal_precision ? "." + std::to_string(raw_precision) : ".*";
  format += conversion.upper ? "F" : "f";

  const bool refused = raw_precision > kMaxPrecision;
  const std::string expected = refused ? "" : Reference(value, conversion);
  const std::size_t buffer_size =
      static_cast<std::size_t>(data[12] | data[13] << 8) % (expected.size() + 2);
  // Exactly buffer_size bytes, so a write past it is caught.
  char* out = new char[buffer_size];
  const int length = literal_precision
                         ? FormatText(out, buffer_size, format.c_str(), value)
                         : FormatText(out, buffer_size, format.c_str(),
                                      raw_precision, value);
  if (length != (refused ? -1 : static_cast<int>(expected.size()))) {
    std::fprintf(stderr, "%s of %a: length %d, expected %zu (%s)\n",
                 format.c_str(), value, length, expected.size(), expected.c_str());
    std::abort();
  }
  if (buffer_size > 0) {
    const std::size_t kept = std::min(expected.size(), buffer_size - 1);
    if (out[kept] != '\0' || expected.compare(0, kept, out, kept) != 0) {
      std::fprintf(stderr, "%s of %a into %zu bytes: \"%.*s\", expected \"%s\"\n",
                   format.c_str(), value, buffer_size, static_cast<int>(kept), out,
                   expected.c_str());
      std::abort();
    }
  }
  delete[] out;
  return 0;
}
