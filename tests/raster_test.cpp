// The rasteriser on small canvases of the tests' own: geometry, sampling,
// compositing and clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/raster.h"

namespace {

constexpr std::uint32_t kPaper = 0xFF202020u;  // canvas before drawing
constexpr std::uint32_t kGuard = 0xDEADBEEFu;  // stride padding, never drawn
constexpr double kPi = std::numbers::pi;

// Texel (i, j) carries its own coordinates, so every screen pixel tells
// which texel it took.
std::uint32_t Texel(int i, int j) {
  // The column takes the low 10 bits, so i must stay below 1024, and j must stay below 16384 to
  // keep out of the alpha byte. The largest picture here, 640 by 9880, fits both.
  return 0xFF000000u | (static_cast<std::uint32_t>(j) << 10) |
         static_cast<std::uint32_t>(i);
}

KitImage CoordinatePicture(int width, int height) {
  // The picture is marked as having alpha because Texel(0, 0) is pure black, which a picture
  // without alpha would leave out.
  KitImage image{width, height, true, {}, {}};
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) image.pixels.push_back(Texel(i, j));
  }
  return image;
}

// A canvas whose rows are padded beyond its width with guard pixels.
struct Canvas {
  // The stride counts pixels, not bytes.
  int width, height, stride;
  std::vector<std::uint32_t> pixels;
};

Canvas MakeCanvas(int width, int height) {
  // Three guard pixels end each row. The whole buffer is filled with guard first and the visible
  // columns are then painted over, so only the padding keeps it.
  Canvas canvas{width, height, width + 3, {}};
  canvas.pixels.assign(static_cast<std::size_t>(canvas.stride) * height, kGuard);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) canvas.pixels[y * canvas.stride + x] = kPaper;
  }
  return canvas;
}

PixelTarget Target(Canvas& canvas) {
  // The target points into the canvas's own vector, so the canvas must outlive it and its pixels
  // must not be resized meanwhile.
  return PixelTarget{canvas.pixels.data(), canvas.width, canvas.height,
                     canvas.stride};
}

std::uint32_t& At(Canvas& canvas, int x, int y) {
  return canvas.pixels[y * canvas.stride + x];
}

// The screen rectangle [x0, x1) x [y0, y1) that texel (i, j) covers; a
// pixel belongs to it when its centre lies inside.
struct ScreenBox {
  // The half-open ends give a centre on a shared edge to exactly one texel: of the boxes [17,
  // 18.5) and [18.5, 20), only the second holds the centre 18.5 of pixel 18.
  double x0, x1, y0, y1;
};

// Draws and compares every pixel (padding included) with the canvas that
// the texel boxes predict.
void ExpectDrawn(const std::string& name, int canvas_w, int canvas_h,
                 const KitImage& image, const PivotDraw& draw,
                 const std::function<ScreenBox(int, int)>& box_of) {
  // The prediction is brute force: each texel's box is tested against every pixel centre. Boxes
  // that lie partly or wholly off the canvas therefore need no clipping, and the result does not
  // lean on the rasteriser's own arithmetic.
  Canvas expected = MakeCanvas(canvas_w, canvas_h);
  for (int j = 0; j < image.height; ++j) {
    for (int i = 0; i < image.width; ++i) {
      const ScreenBox box = box_of(i, j);
      for (int y = 0; y < canvas_h; ++y) {
        for (int x = 0; x < canvas_w; ++x) {
          if (x + 0.5 >= box.x0 && x + 0.5 < box.x1 && y + 0.5 >= box.y0 &&
              y + 0.5 < box.y1) {
            At(expected, x, y) = Texel(i, j);
          }
        }
      }
    }
  }
  Canvas canvas = MakeCanvas(canvas_w, canvas_h);
  RasterDraw(Target(canvas), image, draw);
  int wrong = 0;
  for (int y = 0; y < canvas_h; ++y) {
    // This runs to the stride, not the width, so a write into the guard pixels counts as a
    // mismatch.
    for (int x = 0; x < canvas.stride; ++x) {
      const std::uint32_t got = canvas.pixels[y * canvas.stride + x];
      const std::uint32_t want = expected.pixels[y * canvas.stride + x];
      // Every mismatch is counted, but only the first five are printed; the increment sits behind
      // the comparison so that matching pixels leave the count alone.
      if (got != want && ++wrong <= 5) {
        ADD_FAILURE() << name << ": pixel (" << x << ", " << y << ") is "
                      << std::hex << got << ", expected " << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << name;
}

struct GeometryCase {
  std::string name;
  // The values are the screen position, the pivot in texels, the two scales and the angle in
  // radians.
  PivotDraw draw;
  std::function<ScreenBox(int, int)> box_of;
};

TEST(RasterGeometry, TexelsLandWhereTheMappingPutsThem) {
  // Width and height differ so that swapped axes cannot go unnoticed.
  const KitImage image = CoordinatePicture(5, 4);
  // These repeat the 20, 16 of the draws below as doubles for the box formulas; change both
  // together. The gauge bar case has its own position.
  const double x = 20, y = 16;
  const std::vector<GeometryCase> cases = {
      {"angle 0, scale 1: (i, j) on (x - p + i, y - q + j)",
       {20, 16, 2, 1, 1.0, 1.0, 0.0},
       [&](int i, int j) {
         // The pivot's texel corner lands on the draw position: texel (2, 1) covers [20, 21) x
         // [16, 17).
         return ScreenBox{x - 2 + i, x - 1 + i, y - 1 + j, y + j};
       }},
      {"quarter turn clockwise: v runs leftwards, u downwards",
       {20, 16, 2, 1, 1.0, 1.0, kPi / 2},
       [&](int i, int j) {
         // Screen y grows downwards, so a positive angle turns clockwise. Texel (2, 1) covers [19,
         // 20) x [16, 17): it now lies to the left of the pivot point.
         return ScreenBox{x - (j + 1 - 1), x - (j - 1), y + i - 2, y + i + 1 - 2};
       }},
      {"half turn at scale 2",
       {20, 16, 2, 1, 2.0, 2.0, kPi},
       [&](int i, int j) {
         // The half turn negates both offsets, so the lower bound comes from i + 1 and the upper
         // from i. Texel (2, 1) covers [18, 20) x [14, 16).
         return ScreenBox{x - 2 * (i + 1 - 2), x - 2 * (i - 2),
                          y - 2 * (j + 1 - 1), y - 2 * (j - 1)};
       }},
      {"scale 3: 3x3 blocks",
       {20, 16, 2, 1, 3.0, 3.0, 0.0},
       [&](int i, int j) {
         return ScreenBox{x + 3 * (i - 2), x + 3 * (i + 1 - 2), y + 3 * (j - 1),
                          y + 3 * (j + 1 - 1)};
       }},
      {"scale 1.5: centres on texel edges take the texel after the edge",
       {20, 16, 2, 1, 1.5, 1.5, 0.0},
       [&](int i, int j) {
         // Column 0 covers [17, 18.5) and gets pixel 17 alone; column 1 covers [18.5, 20) and gets
         // pixels 18 and 19.
         return ScreenBox{x + 1.5 * (i - 2), x + 1.5 * (i + 1 - 2),
                          y + 1.5 * (j - 1), y + 1.5 * (j + 1 - 1)};
       }},
      {"scale 0.75: centres on texel edges take the texel after the edge",
       {20, 16, 2, 1, 0.75, 0.75, 0.0},
       [&](int i, int j) {
         // Shrinking drops texels: column 3 covers [20.75, 21.5), which holds no pixel centre, and
         // the centre 21.5 goes to column 4.
         return ScreenBox{x + 0.75 * (i - 2), x + 0.75 * (i + 1 - 2),
                          y + 0.75 * (j - 1), y + 0.75 * (j + 1 - 1)};
       }},
      {"pivot outside the picture, unscaled",
       {20, 16, -9, 12, 1.0, 1.0, 0.0},
       [&](int i, int j) {
         // With the pivot at -9 the picture starts nine pixels to the right of the draw position,
         // at x = 29.
         return ScreenBox{x + 9 + i, x + 10 + i, y - 12 + j, y - 11 + j};
       }},
      {"pivot outside the picture, quarter turn at scale 2",
       {20, 16, -3, 9, 2.0, 2.0, kPi / 2},
       [&](int i, int j) {
         return ScreenBox{x - 2 * (j + 1 - 9), x - 2 * (j - 9), y + 2 * (i + 3),
                          y + 2 * (i + 1 + 3)};
       }},
      {"separate scales 2 and 3",
       {20, 16, 2, 1, 2.0, 3.0, 0.0},
       [&](int i, int j) {
         return ScreenBox{x + 2 * (i - 2), x + 2 * (i + 1 - 2), y + 3 * (j - 1),
                          y + 3 * (j + 1 - 1)};
       }},
      {"separate scales apply along the picture's axes, then the turn",
       {20, 16, 2, 1, 2.0, 3.0, kPi / 2},
       [&](int i, int j) {
         // The picture's u axis is stretched by 2 and then points down, its v axis by 3 and then
         // points left, so each texel ends up 3 wide and 2 high.
         return ScreenBox{x - 3 * (j + 1 - 1), x - 3 * (j - 1), y + 2 * (i - 2),
                          y + 2 * (i + 1 - 2)};
       }},
      {"gauge bar stretch 50 x 0.0306 by 28",
       {3, 2, 0, 0, 50 * 0.0306, 28.0, 0.0},
       [&](int i, int j) {
         const double sx = 50 * 0.0306;
         return ScreenBox{3 + sx * i, 3 + sx * (i + 1), 2 + 28.0 * j,
                          2 + 28.0 * (j + 1)};
       }},
  };
  for (const GeometryCase& c : cases) {
    // The gauge bar case sets the canvas height: four rows of 28 from y = 2 end at 114.
    ExpectDrawn(c.name, 48, 160, image, c.draw, c.box_of);
  }
}

// At any angle, every pixel shows the texel that the inverse mapping of its
// centre names, and no pixel outside the picture is touched. Centres within
// 1e-6 texel of an edge are skipped: at a turned angle, whether they fall
// before or after it hangs on the last bits of cos and sin.
TEST(RasterGeometry, TurnedDrawsSampleThePixelCentres) {
  const KitImage image = CoordinatePicture(23, 11);
  const std::vector<PivotDraw> draws = {
      {40, 30, 11, 5, 1.0, 1.0, 0.5236},   {40, 30, 0, 0, 1.5, 1.5, -2.1},
      {35, 40, 23, 11, 3.0, 3.0, 4.0},     {40, 30, 30, -4, 2.0, 0.75, 1.0},
      {-5, 70, 3, 3, 3.0, 3.0, -0.3},      {40, 30, 11, 5, 1.0, 1.0, -kPi / 2},
      {40, 30, 11, 5, 1.5, 1.5, kPi},      {40, 30, 11, 5, 0.75, 0.75, kPi / 2},
  };
  for (const PivotDraw& d : draws) {
    const std::string name = "angle " + std::to_string(d.angle) + " scale " +
                             std::to_string(d.scale_x) + "x" +
                             std::to_string(d.scale_y);
    Canvas canvas = MakeCanvas(80, 80);
    RasterDraw(Target(canvas), image, d);
    // The test undoes the draw: it turns the centre's offset back by the angle, divides by the
    // scales and adds the pivot. For the last draw, a quarter turn at 0.75, pixel (40, 30) has
    // offset (0.5, 0.5), giving u = 11.67 and v = 4.33, hence texel (11, 4).
    const double c = std::cos(d.angle), s = std::sin(d.angle);
    int wrong = 0;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 80; ++x) {
        const double dx = x + 0.5 - d.x, dy = y + 0.5 - d.y;
        const double u = d.pivot_x + (c * dx + s * dy) / d.scale_x;
        const double v = d.pivot_y + (c * dy - s * dx) / d.scale_y;
        if (std::fabs(u - std::round(u)) < 1e-6 || std::fabs(v - std::round(v)) < 1e-6) {
          continue;
        }
        // The range is tested before the casts below, because a cast truncates towards zero and
        // would turn u = -0.3 into column 0.
        const bool inside = u >= 0 && u < image.width && v >= 0 && v < image.height;
        const std::uint32_t want =
            inside ? Texel(static_cast<int>(u), static_cast<int>(v)) : kPaper;
        if (At(canvas, x, y) != want && ++wrong <= 3) {
          ADD_FAILURE() << name << ": pixel (" << x << ", " << y << ") is "
                        << std::hex << At(canvas, x, y) << ", expected " << want;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << name;
  }
}

// Turned and scaled draws skip what lies around a picture's drawn part;
// the drawn texels at its very edges (one lone texel on each side) must
// still land as they do when nothing is known about the picture.
TEST(RasterGeometry, TurnedDrawsOfAMeasuredPictureMatchTheUnmeasuredOne) {
  // A block with four lone texels around it. They alone set the drawn extent, columns 5 to 20 and
  // rows 3 to 15, so an extent that is one too small on a side loses a texel.
  auto drawn = [](int i, int j) {
    return (i >= 9 && i < 17 && j >= 6 && j < 12) || (i == 5 && j == 8) ||
           (i == 20 && j == 10) || (i == 12 && j == 3) || (i == 14 && j == 15);
  };
  const std::vector<PivotDraw> draws = {
      {40, 30, 11, 5, 1.0, 1.0, 0.5236}, {40, 30, 0, 0, 1.5, 1.5, -2.1},
      {35, 40, 25, 19, 3.0, 3.0, 4.0},   {40, 30, 30, -4, 2.0, 0.75, 1.0},
      {40, 30, 12, 9, 1.0, 1.0, kPi},    {40, 30, 12, 9, 2.5, 2.5, kPi / 2},
      {2, 60, 3, 3, 3.0, 3.0, -0.3},
  };
  for (const bool has_alpha : {true, false}) {
    KitImage whole{25, 19, has_alpha, {}, {}};
    for (int j = 0; j < 19; ++j) {
      for (int i = 0; i < 25; ++i) {
        // Left out: alpha 0 with a colour, or pure black without alpha.
        const std::uint32_t left_out = has_alpha ? Texel(i, j) & 0x00FFFFFFu : 0xFF000000u;
        whole.pixels.push_back(drawn(i, j) ? Texel(i, j) : left_out);
      }
    }
    // Only the copy is measured; whole stays as it is and serves as the reference.
    KitImage measured = whole;
    KitMeasureRows(measured);
    for (const PivotDraw& d : draws) {
      Canvas want = MakeCanvas(80, 80);
      RasterDraw(Target(want), whole, d);
      Canvas got = MakeCanvas(80, 80);
      RasterDraw(Target(got), measured, d);
      EXPECT_EQ(got.pixels, want.pixels)
          << (has_alpha ? "alpha" : "no alpha") << ", angle " << d.angle << " scale "
          << d.scale_x << "x" << d.scale_y;
      // Two untouched canvases would also compare equal, so each draw must be shown to leave
      // something on the canvas.
      EXPECT_NE(want.pixels, MakeCanvas(80, 80).pixels) << "drawn off the canvas";
    }
  }
  // All 24 texels have alpha 0, and the draw below puts the picture's middle on the canvas's
  // middle, so an unchanged canvas cannot be the result of clipping.
  KitImage empty{6, 4, true, std::vector<std::uint32_t>(24, 0x00FFFFFFu), {}};
  KitMeasureRows(empty);
  Canvas canvas = MakeCanvas(20, 20);
  RasterDraw(Target(canvas), empty, {10, 10, 3, 2, 2.0, 2.0, 0.7});
  EXPECT_EQ(canvas.pixels, MakeCanvas(20, 20).pixels) << "a picture with nothing drawn";
}

TEST(RasterGeometry, ZeroScaleDrawsNothing) {
  const KitImage image = CoordinatePicture(4, 4);
  // The inverse mapping divides by each scale, so a zero on either axis alone leaves nothing to
  // sample. The position (8, 8) is inside the canvas, so clipping does not explain the empty
  // result.
  for (const PivotDraw& d : {PivotDraw{8, 8, 0, 0, 0.0, 0.0, 0.0},
                             PivotDraw{8, 8, 0, 0, 0.0, 28.0, 0.0},
                             PivotDraw{8, 8, 0, 0, 2.0, 0.0, 0.7}}) {
    Canvas canvas = MakeCanvas(16, 16);
    RasterDraw(Target(canvas), image, d);
    EXPECT_EQ(canvas.pixels, MakeCanvas(16, 16).pixels)
        << "scale " << d.scale_x << " x " << d.scale_y;
  }
}

TEST(RasterClipping, DrawsAcrossEveryEdgeKeepOnlyTheVisiblePart) {
  const KitImage image = CoordinatePicture(10, 8);
  struct EdgeCase {
    std::string name;
    int x, y;
    double scale, angle;
  };
  const std::vector<EdgeCase> cases = {
      {"left", -4, 5, 1.0, 0.0},       {"right", 27, 5, 1.0, 0.0},
      {"top", 10, -5, 1.0, 0.0},       {"bottom", 10, 19, 1.0, 0.0},
      {"top-left corner", -6, -6, 1.0, 0.0},
      {"left, scaled", -8, 5, 2.0, 0.0},  {"right, scaled", 25, 5, 2.0, 0.0},
      {"top, scaled", 10, -9, 2.0, 0.0},  {"bottom, scaled", 10, 17, 2.0, 0.0},
      {"left, turned", 3, 10, 1.0, kPi / 2},   {"right, turned", 34, 10, 1.0, kPi},
      {"top, turned", 12, 2, 1.0, -kPi / 2},   {"bottom, turned", 12, 30, 1.0, kPi},
  };
  for (const EdgeCase& c : cases) {
    // The cosine of a quarter turn comes out as a tiny number and not 0; rounding both values
    // below keeps the box edges exact.
    const double cs = std::cos(c.angle), sn = std::sin(c.angle);
    const double x = c.x, y = c.y, k = c.scale;
    // Right angles only: the texel's box is spanned by two of its corners.
    ExpectDrawn(c.name, 32, 24, image, {c.x, c.y, 0, 0, k, k, c.angle},
                [&](int i, int j) {
                  const double ax = x + k * (std::round(cs) * i - std::round(sn) * j);
                  const double ay = y + k * (std::round(sn) * i + std::round(cs) * j);
                  const double bx = x + k * (std::round(cs) * (i + 1) - std::round(sn) * (j + 1));
                  const double by = y + k * (std::round(sn) * (i + 1) + std::round(cs) * (j + 1));
                  // A turn can swap which corner is the smaller, hence min and max. In "left,
                  // turned", texel (0, 0) has corners (3, 10) and (2, 11), so its box is [2, 3) x
                  // [10, 11).
                  return ScreenBox{std::min(ax, bx), std::max(ax, bx),
                                   std::min(ay, by), std::max(ay, by)};
                });
  }
}

TEST(RasterClipping, FarOffScreenDrawsNothing) {
  const KitImage image = CoordinatePicture(64, 40);
  // The extreme positions probe overflow. INT_MIN - INT_MAX wraps to 1 in 32 bits, which would put
  // the picture just inside the canvas instead of far away from it.
  const std::vector<PivotDraw> draws = {
      {-31360, 0, 0, 9360, 1.0, 1.0, 0.0},   // the last background tile
      {-31360, -5000, 0, 30, 1.0, 1.0, 0.0},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1.0, 1.0, 0.0},
      {INT_MAX, INT_MAX, INT_MIN, INT_MIN, 1.0, 1.0, 0.0},
      {INT_MIN, 10, 0, 0, 3.0, 3.0, 1.3},
      {10, INT_MAX, 32, 20, 1.5, 1.5, -2.1},
      {-400, 10, 32, 20, 1.53, 28.0, 0.0},
      {10, -40000, 0, 0, 1.0, 1.0, 0.0},
  };
  for (const PivotDraw& d : draws) {
    Canvas canvas = MakeCanvas(32, 24);
    RasterDraw(Target(canvas), image, d);
    EXPECT_EQ(canvas.pixels, MakeCanvas(32, 24).pixels)
        << "drawn at (" << d.x << ", " << d.y << ")";
  }
}

// The game's 50 background tiles over a full-size back buffer: only the
// tiles near the window show, each at its own place.
TEST(RasterClipping, BackgroundTilesCoverTheWindowFromTheirAnchorRow) {
  const KitImage background = CoordinatePicture(640, 9880);
  struct Camera {
    double x, y;
  };
  for (const Camera camera : {Camera{0, 0}, Camera{-5000.3, -8810}}) {
    Canvas canvas = MakeCanvas(640, 480);
    // The anchor row 9360 lands on this screen row: 0 for the first camera and 8810 for the
    // second, so the window's top row shows background row 9360 or 550.
    const int tile_y = static_cast<int>(0 - camera.y);
    // n runs from 0 down to -31360, which makes 50 tiles.
    for (int n = 0; n > -32000; n -= 640) {
      RasterDraw(Target(canvas), background,
                 {static_cast<int>(n - camera.x), tile_y, 0, 9360, 1.0, 1.0, 0.0});
    }
    // Each pixel shows the last tile drawn over it; truncation can put two
    // tiles 639 pixels apart.
    std::vector<int> column(640, -1);
    for (int n = 0; n > -32000; n -= 640) {
      // This must truncate just as the draw call does. At camera x -5000.3, n = -4480 gives 520
      // and n = -5120 gives -119, 639 apart, so both tiles cover column 520.
      const int left = static_cast<int>(n - camera.x);
      for (int x = std::max(0, left); x < std::min(640, left + 640); ++x) {
        // Later tiles overwrite earlier ones in the same order as the draws, so column 520 in that
        // example ends with texel column 639 of the later tile.
        column[x] = x - left;
      }
    }
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        const int i = column[x];
        const std::uint32_t want = Texel(i, 9360 - tile_y + y);
        if (At(canvas, x, y) != want && ++wrong <= 3) {
          ADD_FAILURE() << "camera " << camera.x << ", " << camera.y
                        << ": pixel (" << x << ", " << y << ")";
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(RasterCompositing, AlphaBlendsAndBlackIsKeyedOutWithoutAlpha) {
  // Each case draws a picture of a single texel over one known pixel. Without alpha only pure
  // black is left out; 0x000001 is already drawn.
  struct CompositeCase {
    std::string name;
    bool has_alpha;
    std::uint32_t picture, before, after;
  };
  const std::vector<CompositeCase> cases = {
      {"alpha 0 leaves the pixel", true, 0x00FFFFFFu, 0xFF123456u, 0xFF123456u},
      {"alpha 255 copies", true, 0xFF0A0B0Cu, 0xFF123456u, 0xFF0A0B0Cu},
      // (200,100,0)*128/255 + (0,50,255)*127/255 = (100.4, 75.1, 127)
      {"alpha 128 blends", true, 0x80C86400u, 0xFF0032FFu, 0xFF644B7Fu},
      // 9*1/255 + 255*254/255 = 254.04; 0 + 10*254/255 = 9.96
      {"alpha 1 rounds to nearest", true, 0x01090000u, 0xFFFF0A00u, 0xFFFE0A00u},
      {"no alpha: black is left out", false, 0xFF000000u, 0xFF123456u, 0xFF123456u},
      {"no alpha: near-black is drawn", false, 0xFF000001u, 0xFF123456u, 0xFF000001u},
      {"no alpha: drawn opaque", false, 0xFF808080u, 0xFF123456u, 0xFF808080u},
  };
  for (const CompositeCase& c : cases) {
    for (const double scale : {1.0, 2.0}) {  // the copy and the stepping paths
      const KitImage image{1, 1, c.has_alpha, {c.picture}, {}};
      Canvas canvas = MakeCanvas(2, 2);
      // Only this pixel is prepared and checked. With position and pivot at zero, the texel covers
      // it at both scales.
      At(canvas, 0, 0) = c.before;
      RasterDraw(Target(canvas), image, {0, 0, 0, 0, scale, scale, 0.0});
      EXPECT_EQ(At(canvas, 0, 0), c.after) << c.name << " at scale " << scale;
    }
  }
}

// Unscaled draws copy opaque stretches and skip clear ones by the block or
// by the measured row; each pixel must still follow the per-pixel rule.
TEST(RasterCompositing, CopiedAndSkippedStretchesFollowThePixelRule) {
  // Rows of 40: clear; opaque; clear ends around partial edges and an opaque
  // middle; two opaque runs, the shorter first; scattered alpha; black dots.
  auto texel = [](int i, int j) -> std::uint32_t {
    // The added amount is at most 39 * 3 + 5 = 122, which fits on top of 0x60 without a carry, so
    // this colour is never black.
    const std::uint32_t colour = 0x00405060u + static_cast<std::uint32_t>(i * 3 + j);
    std::uint32_t alpha = 0;
    switch (j) {
      case 0: alpha = 0; break;
      case 1: alpha = 255; break;
      case 2: alpha = i < 6 || i >= 33 ? 0 : i < 9 || i >= 30 ? 100 : 255; break;
      case 3: alpha = (i >= 2 && i < 7) || (i >= 12 && i < 37) ? 255 : 40; break;
      case 4: alpha = (i * 37) % 256; break;
      default: alpha = i % 9 == 0 ? 0 : 255; break;
    }
    // Row 5 mixes both kinds of gap: column 9 has alpha 0 with a colour, while column 7 is opaque
    // black, which is drawn with alpha and left out without it.
    return alpha << 24 | (i % 7 == 0 && j == 5 ? 0 : colour);
  };
  for (const bool has_alpha : {true, false}) {
    for (const bool measured : {false, true}) {
      KitImage image{40, 6, has_alpha, {}, {}};
      for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 40; ++i) {
          // Without alpha every texel is stored opaque, as the decoder does.
          image.pixels.push_back(has_alpha ? texel(i, j) : texel(i, j) | 0xFF000000u);
        }
      }
      if (measured) KitMeasureRows(image);
      // The picture is 40 wide on a canvas of 48: -31 leaves only its last 9 columns visible, and
      // 13 cuts off its last 5, so stretches are also cut in the middle.
      for (const int x : {-31, -7, 0, 5, 13}) {
        Canvas canvas = MakeCanvas(48, 8);
        // Multiplying by an odd number gives every one of the 384 pixels a different colour, so
        // blending with the wrong pixel, or skipping one, shows up.
        for (int k = 0; k < 48 * 8; ++k) At(canvas, k % 48, k / 48) = 0xFF000000u | k * 2654435761u;
        // The copy is taken after the fill, so both canvases start equal, guard pixels included.
        Canvas expected = canvas;
        RasterDraw(Target(canvas), image, {x, 1, 0, 0, 1.0, 1.0, 0.0});
        for (int j = 0; j < 6; ++j) {
          for (int i = 0; i < 40; ++i) {
            // Only columns need clipping here: rows 1 to 6 always fit the height of 8, and rows 0
            // and 7 have to stay unchanged.
            if (x + i < 0 || x + i >= 48) continue;
            std::uint32_t& px = At(expected, x + i, 1 + j);
            const std::uint32_t src = image.pixels[j * 40 + i];
            if (!has_alpha) {
              if ((src & 0xFFFFFFu) != 0) px = src;
            } else if (src >> 24 == 255) {
              px = src;
            } else if (src >> 24 != 0) {
              // BlendPixel may serve as part of the reference because the next test checks its
              // arithmetic on its own.
              px = BlendPixel(px, src);
            }
          }
        }
        EXPECT_EQ(canvas.pixels, expected.pixels)
            << (has_alpha ? "alpha" : "no alpha") << (measured ? ", measured rows" : "")
            << ", drawn at x " << x;
      }
    }
  }
}

// Every channel of every combination against round(pic*a + dst*(1-a)).
TEST(RasterCompositing, BlendRoundsEveryChannelToNearest) {
  int wrong = 0;
  for (std::uint32_t a = 0; a < 256; ++a) {
    for (std::uint32_t pic = 0; pic < 256; ++pic) {
      for (std::uint32_t dst = 0; dst < 256; ++dst) {
        // The division by 255 never yields an exact half, since 255 is odd, so lround's way with
        // halves has no influence on the expected value.
        const std::uint32_t want = static_cast<std::uint32_t>(
            std::lround((pic * a + dst * (255 - a)) / 255.0));
        // Green gets the complements of the values in red and blue, so neighbouring channels
        // usually differ and a carry or mix-up between them is caught.
        const std::uint32_t got = BlendPixel(
            0xFF000000u | dst << 16 | (255 - dst) << 8 | dst,
            a << 24 | pic << 16 | (255 - pic) << 8 | pic);
        const std::uint32_t want_g = static_cast<std::uint32_t>(std::lround(
            ((255 - pic) * a + (255 - dst) * (255 - a)) / 255.0));
        // A plain comparison with a counter stands in for an EXPECT in each of the 16.7 million
        // passes. The wanted pixel always has alpha 255.
        if (got != (0xFF000000u | want << 16 | want_g << 8 | want) && ++wrong <= 3) {
          ADD_FAILURE() << "alpha " << a << " picture " << pic << " under " << dst;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
