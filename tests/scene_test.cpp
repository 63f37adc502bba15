// The draw list, seen in the back buffer: fixture pictures whose pixels say
// where they came from.
#include <gtest/gtest.h>

#include <cstdint>

#include "headless.h"
#include "core/image_store.h"
#include "kit_lifetime.h"
#include "scene.h"
#include "test_support.h"

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kLine = 0xFF20C020u;
constexpr std::uint32_t kFrame = 0xFFC0C0C0u;
constexpr std::uint32_t kUpperArm = 0xFFC02020u;
constexpr std::uint32_t kFruit = 0xFFE0A000u;
constexpr std::uint32_t kLowerArm = 0xFF2020C0u;

ImageHandle AddFixture(int width, int height, std::uint32_t (*colour)(int, int)) {
  KitImage image;
  image.width = width;
  image.height = height;
  image.has_alpha = true;
  image.pixels.resize(static_cast<size_t>(width) * height);
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) image.pixels[j * width + i] = colour(i, j);
  }
  return KitAddImage(std::move(image));
}

// Column i of a background tile, as a colour.
std::uint32_t ColumnColour(int i, int) { return 0xFF000000u | (i << 4); }
// Row j of a one-column background, as a colour.
std::uint32_t RowColour(int, int j) { return 0xFF000000u | (j << 4); }

struct Scene {
  ScratchDir dir;
  ThrowState state;
  SceneAssets assets;

  Scene() {
    HeadlessSetScript({}, "");
    StartKit();
    assets.line_image = AddFixture(10, 1, [](int, int) { return kLine; });
    assets.gauge_frame_image = AddFixture(1, 1, [](int, int) { return kFrame; });
  }
  ~Scene() { EndKit(); }

  std::uint32_t Draw(int x, int y) {
    ClearScreen();
    DrawScene(state, assets);
    return Pixel(x, y);
  }
  static std::uint32_t Pixel(int x, int y) {
    const PixelTarget buffer = HeadlessBackBuffer();
    return buffer.pixels[y * buffer.stride + x];
  }
};

TEST(Scene, BackgroundTilesAreTruncatedTowardZero) {
  Scene s;
  s.assets.background_image = AddFixture(1, 9880, RowColour);
  struct Case {
    double camera_y;
    int tile_y;
  } cases[] = {{0.0, 0}, {39.5, -39}, {-100.7, 100}, {0.7, 0}, {-0.7, 0}};
  for (const Case& c : cases) {
    s.state.camera_y = c.camera_y;
    // Row 9360 sits at the tile's y, so the top row on screen tells the y.
    EXPECT_EQ(s.Draw(0, 0), RowColour(0, 9360 - c.tile_y)) << "camera_y " << c.camera_y;
  }
}

TEST(Scene, TilesFollowLeftwardsAndSplitAtAFractionalCamera) {
  Scene s;
  s.assets.background_image = AddFixture(640, 1, ColumnColour);
  s.state.camera_y = -9460.0;  // brings the tiles' row 0 to screen y 100
  s.state.camera_x = 0.7;      // tile 0 at trunc(-0.7) = 0
  EXPECT_EQ(s.Draw(0, 100), ColumnColour(0, 0));
  EXPECT_EQ(s.Pixel(639, 100), ColumnColour(639, 0));

  // Tile 0 at trunc(100.5) = 100, the next at trunc(-539.5) = -539: 639
  // apart, and the later tile covers the seam.
  s.state.camera_x = -100.5;
  EXPECT_EQ(s.Draw(99, 100), ColumnColour(638, 0));
  EXPECT_EQ(s.Pixel(100, 100), ColumnColour(639, 0));
  EXPECT_EQ(s.Pixel(101, 100), ColumnColour(1, 0));

  // Far along the flight the 30th tile is on screen.
  s.state.camera_x = -19200.0;
  EXPECT_EQ(s.Draw(0, 100), ColumnColour(0, 0));
}

TEST(Scene, ArmAndFruitLayersAtRest) {
  Scene s;
  s.assets.upper_arm_image = AddFixture(400, 200, [](int, int) { return kUpperArm; });
  s.assets.lower_arm_image = AddFixture(400, 100, [](int, int) { return kLowerArm; });
  s.assets.fruit_image = AddFixture(66, 60, [](int, int) { return kFruit; });
  s.state.fruit_y = 340.0;
  // The upper arm's top-left at (580 - 300, 364 - 96), the lower arm's 64
  // rows lower; the fruit's top-left at (fruit_x - 50, fruit_y - 60), 1.5x.
  EXPECT_EQ(s.Draw(280, 268), kUpperArm);
  EXPECT_EQ(s.Pixel(279, 268), kBlack);
  EXPECT_EQ(s.Pixel(250, 280), kFruit);
  EXPECT_EQ(s.Pixel(348, 331), kFruit) << "fruit over the upper arm";
  EXPECT_EQ(s.Pixel(300, 332), kLowerArm) << "lower arm over the fruit";
  EXPECT_EQ(s.Pixel(349, 300), kUpperArm) << "the fruit is 99 pixels wide";
}

TEST(Scene, TheStateSaysWhichFruitIsDrawn) {
  constexpr std::uint32_t kBrokenFruit = 0xFF806000u;
  Scene s;
  s.assets.fruit_image = AddFixture(66, 60, [](int, int) { return kFruit; });
  s.assets.broken_fruit_image =
      AddFixture(66, 60, [](int, int) { return kBrokenFruit; });
  s.state.fruit_y = 340.0;
  s.state.fruit_broken = false;
  EXPECT_EQ(s.Draw(250, 280), kFruit);
  s.state.fruit_broken = true;
  EXPECT_EQ(s.Draw(250, 280), kBrokenFruit);
}

TEST(Scene, AimLineOnlyWhileWindingUp) {
  Scene s;
  for (Phase phase : {Phase::Ready, Phase::Falling, Phase::Holding,
                      Phase::WindingUp, Phase::Flying, Phase::Result}) {
    s.state.phase = phase;
    const bool drawn = phase == Phase::WindingUp;
    EXPECT_EQ(s.Draw(639, 332) == kLine, drawn) << PhaseName(phase);
  }
  s.state.phase = Phase::WindingUp;
  s.state.aim_angle = 3.14159265358979323846 / 2;  // pointing down
  EXPECT_EQ(s.Draw(619, 359), kLine);
  EXPECT_EQ(s.Pixel(621, 340), kBlack);
}

TEST(Scene, GaugeBarGrowsWithPower) {
  Scene s;
  EXPECT_EQ(s.Draw(400, 10), kFrame);
  struct Case {
    int power;
    int last_column;  // -1: no bar
  } cases[] = {{0, -1}, {2, 405}, {50, 419}, {52, 420}};
  for (const Case& c : cases) {
    s.state.power = c.power;
    s.Draw(0, 0);
    for (int x = 404; x <= 421; ++x) {
      const bool bar = x >= 405 && x <= c.last_column;
      EXPECT_EQ(s.Pixel(x, 12) == kLine, bar) << "power " << c.power << " x " << x;
      EXPECT_EQ(s.Pixel(x, 39) == kLine, bar) << "power " << c.power << " x " << x;
      EXPECT_NE(s.Pixel(x, 40), kLine) << "28 rows tall";
    }
  }
}

TEST(Scene, AMissingPictureLeavesOnlyItselfOut) {
  Scene s;
  s.assets.background_image = -1;
  s.assets.upper_arm_image = AddFixture(400, 200, [](int, int) { return kUpperArm; });
  s.assets.fruit_image = -1;
  s.state.power = 50;
  EXPECT_EQ(s.Draw(280, 268), kUpperArm);
  EXPECT_EQ(s.Pixel(0, 0), kBlack);
  EXPECT_EQ(s.Pixel(400, 10), kFrame);
  EXPECT_EQ(s.Pixel(405, 12), kLine);
}

}  // namespace
