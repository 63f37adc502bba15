#include "scene.h"

#include <cstdint>

#include "throw_numbers.h"

namespace {

// Positions reach the kit truncated toward zero (-0.7 gives 0, not -1),
// after all the double arithmetic of the placement.
int Trunc(double value) { return static_cast<std::int32_t>(value); }

constexpr int kTileStep = 640;
constexpr int kTileLoopEnd = -32000;  // 50 tiles leftwards from x = 0
constexpr int kBackgroundGroundRow = 9360;  // the row placed at height 0

constexpr double kShoulderX = 580.0;  // world point both arm layers turn about
constexpr double kShoulderY = 364.0;
constexpr int kUpperArmPivotX = 300, kUpperArmPivotY = 96;
constexpr int kLowerArmPivotX = 300, kLowerArmPivotY = 32;

constexpr double kFruitAnchorOffset = 250.0;  // anchor lies right of fruit_x
constexpr int kFruitPivotX = 200, kFruitPivotY = 40;
constexpr double kFruitScale = 1.5;

constexpr double kAimLineScale = 3.0;  // drawn from the aim origin

constexpr int kGaugeFrameX = 400, kGaugeFrameY = 10;
constexpr int kGaugeBarX = 405, kGaugeBarY = 12;
constexpr double kGaugeWidthPerPower = 0.0306;  // 1.53 line widths at 50
constexpr double kGaugeBarHeight = 28.0;

void DrawBackground(const ThrowState& state, ImageHandle image) {
  const int y = Trunc(0 - state.camera_y);
  for (int n = 0; n > kTileLoopEnd; n -= kTileStep) {
    DrawImagePivotXY(Trunc(static_cast<double>(n) - state.camera_x), y, 0,
                     kBackgroundGroundRow, 1.0, 1.0, 0.0, image, 1, 0);
  }
}

}  // namespace

void LoadSceneImages(SceneAssets& assets) {
  assets.fruit_image = LoadImageFile("picture/pelora.png");
  assets.broken_fruit_image = LoadImageFile("picture/brokenpelora.png");
  assets.upper_arm_image = LoadImageFile("picture/armU.png");
  assets.lower_arm_image = LoadImageFile("picture/armD.png");
  assets.background_image = LoadImageFile("picture/back++.png");
  assets.line_image = LoadImageFile("picture/line.png");
  assets.gauge_frame_image = LoadImageFile("picture/frame.png");
}

void DrawScene(const ThrowState& state, const SceneAssets& assets) {
  DrawBackground(state, assets.background_image);

  // The fruit goes between the two arm layers, so the hand closes over it.
  const int shoulder_x = Trunc(kShoulderX - state.camera_x);
  const int shoulder_y = Trunc(kShoulderY - state.camera_y);
  DrawImagePivot(shoulder_x, shoulder_y, kUpperArmPivotX, kUpperArmPivotY, 1.0,
                 state.arm_angle, assets.upper_arm_image, 1, 0);
  DrawImagePivot(Trunc((state.fruit_x - state.camera_x) + kFruitAnchorOffset),
                 Trunc(state.fruit_y - state.camera_y), kFruitPivotX,
                 kFruitPivotY, kFruitScale, state.arm_angle,
                 state.fruit_broken ? assets.broken_fruit_image : assets.fruit_image,
                 1, 0);
  DrawImagePivot(shoulder_x, shoulder_y, kLowerArmPivotX, kLowerArmPivotY, 1.0,
                 state.arm_angle, assets.lower_arm_image, 1, 0);

  if (state.phase == Phase::WindingUp) {
    // No camera_y: it stays 0 until the flight.
    DrawImagePivot(Trunc(kAimOriginX - state.camera_x), Trunc(kAimOriginY), 0, 0,
                   kAimLineScale, state.aim_angle, assets.line_image, 1, 0);
  }

  DrawImagePivot(kGaugeFrameX, kGaugeFrameY, 0, 0, 1.0, 0.0,
                 assets.gauge_frame_image, 1, 0);
  DrawImagePivotXY(kGaugeBarX, kGaugeBarY, 0, 0,
                   static_cast<double>(state.power) * kGaugeWidthPerPower,
                   kGaugeBarHeight, 0.0, assets.line_image, 1, 0);
}
