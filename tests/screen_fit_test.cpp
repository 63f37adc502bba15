// Showing the back buffer scaled, and the mouse mapped back to it.
#include "core/screen_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Whole multiples where they fill 90 % of the limiting side, else the exact
// 4:3 fit, smooth; centred either way.
TEST(ScreenFit, WholeMultiplesWhereTheyFillTheScreenElseTheExactFit) {
  struct Case {
    const char* name;
    int width, height;  // the output, in device pixels
    // The bars take half the leftover with the half pixel dropped: a 675-wide output leaves 35
    // columns beside 640, so left is 17. Fitted sizes drop their fraction too, as 1170 * 3 / 4 =
    // 877.5 gives 877, but never reach zero: the 1x1 output still gets a height of 1.
    int left, top, fit_width, fit_height;
    bool smooth;
    // The whole multiple in use, or 0 for the exact fit; in the table 0 goes with smooth, and a
    // multiple with unsmoothed pixels.
    int scale;
  };
  // The side with the smaller ratio to 640x480 decides. The pairs around 90 % pin the threshold:
  // 640 / 711 is 0.9001 and keeps scale 1, 640 / 712 is 0.8989 and stretches to 712x534. An output
  // with no area or a negative side gets the plain 640x480 at the origin, so the fit never has a
  // zero size to divide by.
  const Case cases[] = {
      {"the window at scale 1", 640, 480, 0, 0, 640, 480, false, 1},
      {"the window at scale 2", 1280, 960, 0, 0, 1280, 960, false, 2},
      {"4:3, no whole multiple near", 1024, 768, 0, 0, 1024, 768, true, 0},
      {"4:3, 3 fills 94 %", 2048, 1536, 64, 48, 1920, 1440, false, 3},
      {"3:4 tablet, 2 fills 83 % of the width", 1536, 2048, 0, 448, 1536, 1152, true, 0},
      {"16:9 laptop", 1366, 768, 171, 0, 1024, 768, true, 0},
      {"16:9, 2 fills 89 %", 1920, 1080, 240, 0, 1440, 1080, true, 0},
      {"16:9, 3 fills it all", 2560, 1440, 320, 0, 1920, 1440, false, 3},
      {"9:32, 1 fills 95 %", 675, 2400, 17, 960, 640, 480, false, 1},
      {"9:32, 1 fills 71 %", 900, 3200, 0, 1262, 900, 675, true, 0},
      {"32:9, 2 fills 89 %", 3840, 1080, 1200, 0, 1440, 1080, true, 0},
      {"32:9, 3 fills it all", 5120, 1440, 1600, 0, 1920, 1440, false, 3},
      {"phone portrait 390x844 at 3", 1170, 2532, 0, 827, 1170, 877, true, 0},
      {"phone landscape 844x390 at 3", 2532, 1170, 486, 0, 1560, 1170, true, 0},
      {"width limits, 1 just fills 90 %", 711, 1000, 35, 260, 640, 480, false, 1},
      {"width limits, 1 just short of 90 %", 712, 1000, 0, 233, 712, 534, true, 0},
      {"height limits, 1 just fills 90 %", 2000, 533, 680, 26, 640, 480, false, 1},
      {"height limits, 1 just short of 90 %", 2000, 534, 644, 0, 712, 534, true, 0},
      {"smaller than the picture", 320, 240, 0, 0, 320, 240, true, 0},
      {"tiny and wide", 100, 50, 17, 0, 66, 50, true, 0},
      {"one pixel", 1, 1, 0, 0, 1, 1, true, 0},
      {"no area", 0, 0, 0, 0, 640, 480, false, 1},
      {"negative", -5, 300, 0, 0, 640, 480, false, 1},
  };
  for (const Case& c : cases) {
    // The expectations below carry on after a failure, so the trace tells which row each one
    // belongs to.
    SCOPED_TRACE(std::string(c.name) + ": " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    const ScreenFit fit = FitBackBuffer(c.width, c.height);
    EXPECT_EQ(fit.left, c.left);
    EXPECT_EQ(fit.top, c.top);
    EXPECT_EQ(fit.width, c.fit_width);
    EXPECT_EQ(fit.height, c.fit_height);
    EXPECT_EQ(fit.smooth, c.smooth);
    EXPECT_EQ(fit.scale, c.scale);
  }
}

// The mapping subtracts the bar, scales by 640 or 480 over the fitted size and rounds down.
// Nothing is clamped: a point in a bar or off the window gives a coordinate below 0 or from 640 or
// 480 up.
TEST(ScreenFit, WindowPixelsMapBackToBackBufferPixels) {
  struct Case {
    const char* name;
    int width, height;  // the window's client area
    int x, y;           // a window pixel
    int buffer_x, buffer_y;
  };
  // Rounding down matters left of and above the picture: at scale 3, -1 must give -1 and -4 give
  // -2, where C++ division would give 0 and -1 and count a bar pixel as picture. Each axis uses
  // its own fitted size: on the portrait phone, row 1704 is 877 below the top, and 877 * 480 / 877
  // is 480, outside, while the width's ratio 640 / 1170 would give 479. At half size, the last
  // output pixel gives 638, as every second column is skipped.
  const Case cases[] = {
      {"scale 1, corner", 640, 480, 0, 0, 0, 0},
      {"scale 1, last column and row", 640, 480, 639, 479, 639, 479},
      {"scale 1, beyond", 640, 480, 700, -25, 700, -25},
      {"scale 2, first pixel's block", 1280, 960, 1, 1, 0, 0},
      {"scale 2, second pixel", 1280, 960, 2, 3, 1, 1},
      {"scale 2, last column and row", 1280, 960, 1279, 959, 639, 479},
      {"scale 2, just outside", 1280, 960, -1, 960, -1, 480},
      {"scale 3, inside", 1920, 1440, 1860, 990, 620, 330},
      {"scale 3, last pixel's block", 1920, 1440, 1917, 1437, 639, 479},
      {"scale 3, left of the window", 1920, 1440, -1, -3, -1, -1},
      {"scale 3, left of the window by a block", 1920, 1440, -4, -4, -2, -2},
      {"2048x1536 at 3, left and top bars", 2048, 1536, 63, 47, -1, -1},
      {"2048x1536 at 3, first pixel", 2048, 1536, 64, 48, 0, 0},
      {"2048x1536 at 3, last pixel", 2048, 1536, 1983, 1487, 639, 479},
      {"2048x1536 at 3, right and bottom bars", 2048, 1536, 1984, 1488, 640, 480},
      {"1366x768, left bar", 1366, 768, 170, 0, -1, 0},
      {"1366x768, first column", 1366, 768, 171, 0, 0, 0},
      {"1366x768, second output pixel is still the first", 1366, 768, 172, 1, 0, 0},
      {"1366x768, third output pixel is the second", 1366, 768, 173, 2, 1, 1},
      {"1366x768, middle", 1366, 768, 683, 384, 320, 240},
      {"1366x768, last pixel", 1366, 768, 1194, 767, 639, 479},
      {"1366x768, right bar", 1366, 768, 1195, 767, 640, 479},
      {"1920x1080, left bar", 1920, 1080, 239, 1079, -1, 479},
      {"1920x1080, far left of the screen", 1920, 1080, -1000, -1, -552, -1},
      {"1920x1080, last column", 1920, 1080, 1679, 540, 639, 240},
      {"phone portrait, bar above", 1170, 2532, 0, 826, 0, -1},
      {"phone portrait, first row", 1170, 2532, 1169, 827, 639, 0},
      {"phone portrait, last row", 1170, 2532, 585, 1703, 320, 479},
      {"phone portrait, bar below", 1170, 2532, 585, 1704, 320, 480},
      {"phone landscape, bar left", 2532, 1170, 485, 0, -1, 0},
      {"phone landscape, last pixel", 2532, 1170, 2045, 1169, 639, 479},
      {"phone landscape, bar right", 2532, 1170, 2046, 1169, 640, 479},
      {"half size, second output pixel", 320, 240, 1, 1, 2, 2},
      {"half size, last output pixel", 320, 240, 319, 239, 638, 478},
      {"half size, outside", 320, 240, -1, 240, -2, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int x = 0, y = 0;
    // The fit comes from FitBackBuffer itself, so a wrong bar or size there fails these rows as
    // well.
    WindowToBackBuffer(FitBackBuffer(c.width, c.height), c.x, c.y, &x, &y);
    EXPECT_EQ(x, c.buffer_x);
    EXPECT_EQ(y, c.buffer_y);
  }
}

}  // namespace
