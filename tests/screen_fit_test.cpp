// Showing the back buffer scaled, and the mouse mapped back to it.
#include "core/screen_fit.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenFit, WholeScalesCentredWithBorders) {
  struct Case {
    int width, height;
    int scale, left, top;
  };
  for (Case c : {Case{640, 480, 1, 0, 0}, Case{1280, 960, 2, 0, 0},
                 Case{1920, 1440, 3, 0, 0}, Case{1920, 1080, 2, 320, 60},
                 Case{1366, 768, 1, 363, 144}, Case{2560, 1440, 3, 320, 0},
                 Case{800, 600, 1, 80, 60}, Case{320, 240, 1, -160, -120}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const ScreenFit fit = FitBackBuffer(c.width, c.height);
    EXPECT_EQ(fit.scale, c.scale);
    EXPECT_EQ(fit.left, c.left);
    EXPECT_EQ(fit.top, c.top);
  }
}

TEST(ScreenFit, WindowPixelsMapBackToBackBufferPixels) {
  struct Case {
    const char* name;
    int width, height;  // the window's client area
    int x, y;           // a window pixel
    int buffer_x, buffer_y;
  };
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
      {"full screen 1920x1080, left border", 1920, 1080, 319, 500, -1, 220},
      {"full screen 1920x1080, first column", 1920, 1080, 320, 60, 0, 0},
      {"full screen 1920x1080, last column", 1920, 1080, 1599, 1019, 639, 479},
      {"full screen 1920x1080, right border", 1920, 1080, 1600, 1020, 640, 480},
      {"full screen 1920x1080, top border", 1920, 1080, 1000, 0, 340, -30},
      {"full screen 1366x768, borders either side", 1366, 768, 362, 143, -1, -1},
      {"full screen 1366x768, last pixel", 1366, 768, 1002, 623, 639, 479},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int x = 0, y = 0;
    WindowToBackBuffer(FitBackBuffer(c.width, c.height), c.x, c.y, &x, &y);
    EXPECT_EQ(x, c.buffer_x);
    EXPECT_EQ(y, c.buffer_y);
  }
}

}  // namespace
