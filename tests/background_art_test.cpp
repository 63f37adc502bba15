// The committed background against the texts drawn over it: every row a text
// can sit on keeps 3:1 against the text grey, and the night keeps its stars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codecs/png_decode.h"
#include "texts.h"

namespace {

// The camera and the tile placement assume this size.
constexpr int kWidth = 640;
constexpr int kHeight = 9880;

// Screen row 0 shows tile row 9360 + camera_y. The lowest text pixel is the
// 30-pixel "GOOD!"/"BAD" line at y 250, shown only at rest (camera_y 0):
// row 9640. In flight and on the result screen camera_y stays below 40, which
// keeps those lines (down to y 166) above row 9566. The highest throw reaches
// row 550, and tiles scroll sideways, so every column counts.
constexpr int kLowestTextRow = 9360 + 250 + 30;

// The night: the rows of the highest flights, where stars must show.
constexpr int kNightTop = 600, kNightBottom = 4200;

double Channel(std::uint32_t value) {
  const double c = static_cast<double>(value & 0xFFu) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance of an opaque 0xAARRGGBB colour.
double Luminance(std::uint32_t argb) {
  return 0.2126 * Channel(argb >> 16) + 0.7152 * Channel(argb >> 8) +
         0.0722 * Channel(argb);
}

double Contrast(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct Background {
  bool ok = false;
  KitImage image;
  std::string error;
};

const Background& LoadBackground() {
  static const Background loaded = [] {
    Background b;
    const std::string path =
        std::string(PELORA_SOURCE_DIR) + "/picture/back++.png";
    b.ok = DecodePngFile(path.c_str(), &b.image, &b.error, nullptr);
    return b;
  }();
  return loaded;
}

TEST(BackgroundArt, KeepsTheSizeTheCameraAssumes) {
  const Background& b = LoadBackground();
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_EQ(b.image.width, kWidth);
  EXPECT_EQ(b.image.height, kHeight);
}

TEST(BackgroundArt, EveryRowBehindTheTextsReadsAtThreeToOne) {
  const Background& b = LoadBackground();
  ASSERT_TRUE(b.ok) << b.error;
  ASSERT_GT(b.image.height, kLowestTextRow);
  const double text = Luminance(MakeTextColour());
  double worst = 100.0;
  int worst_x = 0, worst_y = 0;
  for (int y = 0; y <= kLowestTextRow; ++y) {
    for (int x = 0; x < b.image.width; ++x) {
      const std::uint32_t pixel =
          b.image.pixels[static_cast<std::size_t>(y * b.image.width + x)];
      ASSERT_EQ(pixel >> 24, 0xFFu)
          << "the sky must be opaque; row " << y << " column " << x;
      const double contrast = Contrast(Luminance(pixel), text);
      if (contrast < worst) {
        worst = contrast;
        worst_x = x;
        worst_y = y;
      }
    }
  }
  EXPECT_GE(worst, 3.0) << "worst at row " << worst_y << ", column " << worst_x;
  std::printf("worst contrast behind the texts: %.2f:1 at row %d, column %d\n",
              worst, worst_y, worst_x);
}

// A star pixel is at least 2:1 brighter than the sky of its row (the row's
// median). Every stretch of night sky needs a field of them, so a lighter
// night cannot wash the stars out unnoticed.
TEST(BackgroundArt, TheNightHasStarsThroughout) {
  const Background& b = LoadBackground();
  ASSERT_TRUE(b.ok) << b.error;
  constexpr int kStretch = 200;
  // A field of stars, not a lone sparkle: the night has 125 to 1100 star
  // pixels in each stretch.
  constexpr int kStarPixelsPerStretch = 60;
  for (int top = kNightTop; top < kNightBottom; top += kStretch) {
    int star_pixels = 0;
    for (int y = top; y < top + kStretch; ++y) {
      std::vector<double> row;
      for (int x = 0; x < b.image.width; ++x)
        row.push_back(Luminance(
            b.image.pixels[static_cast<std::size_t>(y * b.image.width + x)]));
      std::vector<double> sorted = row;
      std::nth_element(
          sorted.begin(),
          sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
          sorted.end());
      const double sky = sorted[sorted.size() / 2];
      for (double l : row)
        if (l > sky && Contrast(l, sky) >= 2.0) ++star_pixels;
    }
    EXPECT_GE(star_pixels, kStarPixelsPerStretch)
        << "too few stars in rows " << top << " to " << top + kStretch - 1;
  }
}

}  // namespace
