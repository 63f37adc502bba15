#include "core/number_format.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>
#include <sys/types.h>

namespace {

// Where the result goes: bounded like snprintf, counting the whole length.
struct Output {
  char* out;
  std::size_t size;
  std::size_t length = 0;  // of the whole result, kept or not
};

// Appends what fits and counts all of it.
void Put(Output& o, const char* text, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, ++o.length) {
    if (o.length + 1 < o.size) o.out[o.length] = text[i];
  }
}

void PutRepeated(Output& o, char c, int count) {
  for (int i = 0; i < count; ++i) Put(o, &c, 1);
}

// The widest field and the longest precision taken, written or from '*';
// far beyond any line of the screen.
constexpr int kMaxWidth = 100000;

// One parsed conversion: flags, width, precision, length, type.
struct Conversion {
  char flags[8] = "";   // as written, for handing on to snprintf
  bool left = false;    // '-'
  bool plus = false;    // '+'
  bool space = false;   // ' '
  bool alternate = false;  // '#'
  bool zero = false;    // '0'
  int width = -1;
  int precision = -1;
  char length[3] = "";  // "", "hh", "h", "l", "ll", "L", "j", "z", "t"
  char type = 0;
};

// Reads the conversion after a '%' up to its type letter, taking '*' widths
// and precisions from args; false for a form this formatter refuses.
bool ParseConversion(const char*& p, va_list& args, Conversion& c) {
  std::size_t flag_count = 0;
  while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr) {
    if (*p == '-') c.left = true;
    if (*p == '+') c.plus = true;
    if (*p == ' ') c.space = true;
    if (*p == '#') c.alternate = true;
    if (*p == '0') c.zero = true;
    if (flag_count + 1 < sizeof c.flags) c.flags[flag_count++] = *p;
    ++p;
  }
  if (*p == '*') {
    c.width = va_arg(args, int);
    // Checked before negating: -INT_MIN does not exist.
    if (c.width < -kMaxWidth || c.width > kMaxWidth) return false;
    if (c.width < 0) {
      c.left = true;
      c.width = -c.width;
      if (flag_count + 1 < sizeof c.flags) c.flags[flag_count++] = '-';
    }
    ++p;
  } else {
    while (*p >= '0' && *p <= '9') {
      c.width = (c.width < 0 ? 0 : c.width) * 10 + (*p++ - '0');
      if (c.width > kMaxWidth) return false;
    }
  }
  if (*p == '$') return false;
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      c.precision = va_arg(args, int);
      if (c.precision > kMaxWidth) return false;
      if (c.precision < 0) c.precision = -1;
      ++p;
    } else {
      c.precision = 0;
      while (*p >= '0' && *p <= '9') {
        c.precision = c.precision * 10 + (*p++ - '0');
        if (c.precision > kMaxWidth) return false;
      }
    }
  }
  std::size_t length_count = 0;
  while (*p != '\0' && std::strchr("hlLjzt", *p) != nullptr &&
         length_count < 2) {
    c.length[length_count++] = *p++;
  }
  c.type = *p;
  if (c.type == '\0' || std::strchr("diouxXcspeEgGaAfF", c.type) == nullptr) {
    return false;
  }
  ++p;
  return true;
}

// The conversion rebuilt with '*' resolved, for snprintf.
std::string ConversionText(const Conversion& c) {
  std::string pattern = "%";
  pattern += c.flags;
  if (c.width >= 0) pattern += std::to_string(c.width);
  if (c.precision >= 0) pattern += "." + std::to_string(c.precision);
  pattern += c.length;
  pattern += c.type;
  return pattern;
}

// One conversion through snprintf, however long its result.
template <typename T>
bool PutPrintf(Output& o, const std::string& pattern, T value) {
  char small[256];
  int n = std::snprintf(small, sizeof small, pattern.c_str(), value);
  if (n < 0) return false;
  if (static_cast<std::size_t>(n) < sizeof small) {
    Put(o, small, static_cast<std::size_t>(n));
    return true;
  }
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), pattern.c_str(), value);
  Put(o, big.data(), static_cast<std::size_t>(n));
  return true;
}

// Digits after the point that write a finite non-negative double exactly:
// its lowest set bit is 2^-k, and 2^-k has exactly k decimal places.
int ExactFractionDigits(double magnitude) {
  if (magnitude == 0.0) return 0;
  int exponent = 0;
  double fraction = std::frexp(magnitude, &exponent);
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  int lowest_bit = __builtin_ctzll(mantissa);
  int digits = 53 - exponent - lowest_bit;
  return digits > 0 ? digits : 0;
}

// The magnitude in fixed point, rounded half away from zero. The C library
// writes the exact binary value correctly when given enough places, so the
// rounding is done on that exact decimal string: the first dropped digit
// alone decides, as any non-zero digits after a 5 also mean "up".
std::string FixedDigits(double magnitude, int precision, bool alternate) {
  int exact = ExactFractionDigits(magnitude);
  int places = exact > precision ? exact : precision;
  int n = std::snprintf(nullptr, 0, "%.*f", places, magnitude);
  if (n < 1) return "?";  // the C library failed; never for a finite double
  std::vector<char> exact_text(static_cast<std::size_t>(n) + 1);
  std::snprintf(exact_text.data(), exact_text.size(), "%.*f", places, magnitude);
  std::string text(exact_text.data(), static_cast<std::size_t>(n));
  std::size_t point = text.find_first_not_of("0123456789");
  if (point == std::string::npos) {  // places was 0
    point = text.size();
  } else {
    text[point] = '.';  // whatever the locale says
  }
  bool round_up = exact > precision &&
                  text[point + 1 + static_cast<std::size_t>(precision)] >= '5';
  text.resize(precision > 0 ? point + 1 + static_cast<std::size_t>(precision)
                            : point);
  if (round_up) {
    std::size_t i = text.size();
    while (i > 0) {
      --i;
      if (text[i] == '.') continue;
      if (text[i] != '9') {
        ++text[i];
        break;
      }
      text[i] = '0';
      if (i == 0) text.insert(text.begin(), '1');
    }
  }
  if (precision == 0 && alternate) text += '.';
  return text;
}

// A %f / %F conversion of a double: sign, padding and the rounded digits.
void PutFixed(Output& o, const Conversion& c, double value) {
  bool upper = c.type == 'F';
  std::string body;
  std::string sign;
  bool finite = std::isfinite(value);
  if (std::isnan(value)) {
    body = upper ? "NAN" : "nan";
  } else {
    if (std::signbit(value)) {
      sign = "-";
    } else if (c.plus) {
      sign = "+";
    } else if (c.space) {
      sign = " ";
    }
    body = finite ? FixedDigits(std::fabs(value),
                                c.precision < 0 ? 6 : c.precision, c.alternate)
                  : (upper ? "INF" : "inf");
  }
  int padding = c.width - static_cast<int>(sign.size() + body.size());
  if (padding < 0) padding = 0;
  if (c.left) {
    Put(o, sign.data(), sign.size());
    Put(o, body.data(), body.size());
    PutRepeated(o, ' ', padding);
  } else if (c.zero && finite) {
    Put(o, sign.data(), sign.size());
    PutRepeated(o, '0', padding);
    Put(o, body.data(), body.size());
  } else {
    PutRepeated(o, ' ', padding);
    Put(o, sign.data(), sign.size());
    Put(o, body.data(), body.size());
  }
}

// Whether the conversion carries this length modifier.
bool Is(const Conversion& c, const char* length) {
  return std::strcmp(c.length, length) == 0;
}

// One conversion other than %f/%F of a double, through snprintf with the
// argument read at its proper type.
bool PutOther(Output& o, const Conversion& c, va_list& args) {
  std::string pattern = ConversionText(c);
  switch (c.type) {
    case 'd':
    case 'i':
      if (Is(c, "l")) return PutPrintf(o, pattern, va_arg(args, long));
      if (Is(c, "ll")) return PutPrintf(o, pattern, va_arg(args, long long));
      if (Is(c, "j")) return PutPrintf(o, pattern, va_arg(args, intmax_t));
      if (Is(c, "z")) return PutPrintf(o, pattern, va_arg(args, ssize_t));
      if (Is(c, "t")) return PutPrintf(o, pattern, va_arg(args, ptrdiff_t));
      return PutPrintf(o, pattern, va_arg(args, int));
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      if (Is(c, "l")) return PutPrintf(o, pattern, va_arg(args, unsigned long));
      if (Is(c, "ll")) {
        return PutPrintf(o, pattern, va_arg(args, unsigned long long));
      }
      if (Is(c, "j")) return PutPrintf(o, pattern, va_arg(args, uintmax_t));
      if (Is(c, "z")) return PutPrintf(o, pattern, va_arg(args, size_t));
      if (Is(c, "t")) return PutPrintf(o, pattern, va_arg(args, ptrdiff_t));
      return PutPrintf(o, pattern, va_arg(args, unsigned));
    case 'c':
      // As promoted through "...": int where wint_t is narrower (Windows).
      if (Is(c, "l")) return PutPrintf(o, pattern, va_arg(args, decltype(+wint_t{})));
      return PutPrintf(o, pattern, va_arg(args, int));
    case 's':
      if (Is(c, "l")) return PutPrintf(o, pattern, va_arg(args, const wchar_t*));
      return PutPrintf(o, pattern, va_arg(args, const char*));
    case 'p':
      return PutPrintf(o, pattern, va_arg(args, void*));
    default:  // e E g G a A, and f F of a long double
      if (Is(c, "L")) return PutPrintf(o, pattern, va_arg(args, long double));
      return PutPrintf(o, pattern, va_arg(args, double));
  }
}

}  // namespace

int FormatTextV(char* out, std::size_t size, const char* format,
                va_list args_in) {
  Output o{out, size};
  va_list args;
  va_copy(args, args_in);
  bool ok = format != nullptr;
  for (const char* p = format; ok && *p != '\0';) {
    if (*p != '%') {
      Put(o, p++, 1);
      continue;
    }
    ++p;
    if (*p == '%') {
      Put(o, p++, 1);
      continue;
    }
    Conversion c;
    ok = ParseConversion(p, args, c);
    if (!ok) break;
    bool own_fixed = (c.type == 'f' || c.type == 'F') && !Is(c, "L");
    if (own_fixed) {
      PutFixed(o, c, va_arg(args, double));
    } else {
      ok = PutOther(o, c, args);
    }
  }
  va_end(args);
  if (size > 0) out[o.length < size ? o.length : size - 1] = '\0';
  if (!ok || o.length > 0x7FFFFFFF) return -1;
  return static_cast<int>(o.length);
}

int FormatText(char* out, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = FormatTextV(out, size, format, args);
  va_end(args);
  return length;
}
