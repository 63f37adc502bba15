/*
 * Checks FormatText, a printf-style formatter that writes into a caller's buffer and returns a
 * length, against fixed strings and the C library's snprintf. Single doubles mostly go through
 * Format, which also compares the returned length with the text; the other tests call FormatText
 * directly because they need more arguments, a small buffer or a format to be refused with -1.
 * Exact halves have their own cases, because fixed-point output rounds them away from zero and the
 * C library need not.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/number_format.h"

namespace {

// The format must take exactly one double and its text must fit in 2048 bytes: a cut text would be
// shorter than the reported length and fail the check, as would a refusal's -1.
std::string Format(const char* format, double value) {
  char out[2048];
  int length = FormatText(out, sizeof out, format, value);
  EXPECT_EQ(length, static_cast<int>(std::string(out).size())) << format;
  return out;
}

TEST(NumberFormat, FixedPointOfTheScreenNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  // 0.625 is stored exactly in binary, so it is a true half and goes away from zero to 0.63, where
  // rounding to even would give 0.62. 1.005 is stored slightly too low and so gives 1.00.
  struct Case {
    const char* name;
    const char* format;
    double value;
    const char* expected;
  } cases[] = {
      {"zero", "%.2lf", 0.0, "0.00"},
      {"first high score", "Highscore:%.2lfm", 10000.0, "Highscore:10000.00m"},
      {"exact half rounds up", "%.2lf", 10000.125, "10000.13"},
      {"exact half, even neighbour", "%.2lf", 0.625, "0.63"},
      {"exact half, negative", "%.2lf", -10000.125, "-10000.13"},
      {"exact half at no places", "%.0f", 2.5, "3"},
      {"exact half at one place", "%.1f", 0.25, "0.3"},
      {"whole metres", "%.2lf", 1440.0, "1440.00"},
      {"negative high score", "%.2lf", -150.0, "-150.00"},
      {"negative fraction", "%.2lf", -0.5, "-0.50"},
      {"1.005 lies below the half", "%.2lf", 1.005, "1.00"},
      {"2.675 lies below the half", "%.2lf", 2.675, "2.67"},
      {"0.005 lies above the half", "%.2lf", 0.005, "0.01"},
      {"carry through nines", "%.2lf", 9.995000000000001, "10.00"},
      {"carry into a new digit", "%.2lf", 999.999, "1000.00"},
      {"float high score", "%.2lf",
       static_cast<double>(300.0f - (-9700.125f)), "10000.13"},
      {"smallest subnormal", "%.2lf", 5e-324, "0.00"},
      {"negative zero keeps its sign", "%.2lf", -0.0, "-0.00"},
      {"default precision", "%f", 0.1, "0.100000"},
      {"just below a half at six places", "%f", 0.0000005, "0.000000"},
      {"width and zero padding", "%08.2f", -3.14159, "-0003.14"},
      {"left justified", "[%-7.1f]", 2.25, "[2.3    ]"},
      {"plus sign", "%+.2f", 1.125, "+1.13"},
      {"alternate form keeps the point", "%#.0f", 0.5, "1."},
      {"NaN", "%.2lf", std::nan(""), "nan"},
      {"negative NaN has no sign", "%.2lf", -std::nan(""), "nan"},
      {"infinity", "%.2lf", inf, "inf"},
      {"negative infinity", "%.2lf", -inf, "-inf"},
      {"upper-case infinity, padded", "%6.2F", -inf, "  -INF"},
      {"NaN is never zero-padded", "%05.2f", std::nan(""), "  nan"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Format(c.format, c.value), c.expected) << c.name;
  }
}

// Away from exact halves the result must be the C library's, digit for
// digit, at every magnitude and precision.
TEST(NumberFormat, MatchesTheCLibraryAwayFromHalves) {
  std::mt19937_64 random(6);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-30, 60);
  for (int i = 0; i < 4000; ++i) {
    double value = std::ldexp(mantissa(random), exponent(random));
    int precision = i % 7;
    char ours[512];
    char theirs[512];
    FormatText(ours, sizeof ours, "%.*f", precision, value);
    std::snprintf(theirs, sizeof theirs, "%.*f", precision, value);
    char exact[512];
    std::snprintf(exact, sizeof exact, "%.100f", value);
    // The tail starts at the first dropped digit: 2.375 at precision 2 leaves "5000...", a 5
    // followed only by zeros, which marks an exact half.
    std::string tail = std::string(exact).substr(std::string(exact).find('.') + 1 + precision);
    bool half = tail.find_first_not_of('0', 1) == std::string::npos && tail[0] == '5';
    if (!half) {
      ASSERT_STREQ(ours, theirs) << "value " << exact << " precision " << precision;
    }
  }
}

TEST(NumberFormat, OtherConversionsFollowPrintf) {
  char out[256];
  // 1234.5 is a half at three places of %e and goes to the even 1.234, unlike the fixed-point
  // halves above. The length counts bytes, which matters for the multi-byte last character.
  int length = FormatText(out, sizeof out, "%d|%5s|%-3c|%x|%lld|%.3e|%g|%%|%s",
                          -42, "ab", 'z', 255u, 1LL << 40, 1234.5, 0.5, "末");
  EXPECT_STREQ(out, "-42|   ab|z  |ff|1099511627776|1.234e+03|0.5|%|末");
  EXPECT_EQ(length, static_cast<int>(std::string(out).size()));
  // Each star takes an int ahead of its value: width 8 and precision 2, then 0.125.
  FormatText(out, sizeof out, "%*.*f|%-*d|", 8, 2, 0.125, 4, 7);
  EXPECT_STREQ(out, "    0.13|7   |");
}

TEST(NumberFormat, CutsToTheBufferAndReportsTheWholeLength) {
  char out[8];
  // The whole text is score:10000.13m, 6 + 8 + 1 = 15 characters; eight bytes hold seven of them
  // and the terminator.
  EXPECT_EQ(FormatText(out, sizeof out, "score:%.2lfm", 10000.125), 15);
  EXPECT_STREQ(out, "score:1");
  EXPECT_EQ(FormatText(out, 0, "%d", 12345), 5);
}

TEST(NumberFormat, RefusesWhatItCannotFormatSafely) {
  char out[64];
  int count = 0;
  // count is passed by address so that a %n that got through would store into it and show in the
  // check after the loop.
  const char* refused[] = {"%n", "%1$d", "%q", "trailing %", "%5"};
  for (const char* format : refused) {
    EXPECT_EQ(FormatText(out, sizeof out, format, &count, 1), -1) << format;
  }
  EXPECT_EQ(count, 0);
}

TEST(NumberFormat, StarWidthsAndPrecisionsAreBounded) {
  struct Case {
    const char* format;
    int star;
    const char* expected;  // null: refused
  } cases[] = {
      {"[%*d]", INT_MIN, nullptr},  // has no positive counterpart
      {"[%*d]", INT_MAX, nullptr},
      {"[%*d]", -100001, nullptr},
      {"[%*d]", 100001, nullptr},
      {"[%*d]", -5, "[1    ]"},   // negative: left-aligned
      {"[%*d]", 5, "[    1]"},
      {"[%.*f]", 1 << 20, nullptr},
      {"[%.*f]", INT_MAX, nullptr},
      {"[%.*f]", -3, "[1.000000]"},  // negative: as if none
  };
  for (const Case& c : cases) {
    char out[64];
    // The argument's type has to match the conversion, so formats with an f get the double 1.0 and
    // the others the int 1.
    const bool fixed = std::strchr(c.format, 'f') != nullptr;
    const int length = fixed ? FormatText(out, sizeof out, c.format, c.star, 1.0)
                             : FormatText(out, sizeof out, c.format, c.star, 1);
    if (c.expected == nullptr) {
      EXPECT_EQ(length, -1) << c.format << " with " << c.star;
    } else {
      EXPECT_STREQ(out, c.expected) << c.format << " with " << c.star;
    }
  }
}

}  // namespace
