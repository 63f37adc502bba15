#include "camera.h"

namespace {
// Strict on both sides: at exactly 240 the view stays where it is.
constexpr double kFollowBelow = 240.0;
constexpr double kFruitScreenX = 360.0;  // where a followed fruit is shown
constexpr double kFruitScreenY = 200.0;
}  // namespace

void FollowCamera(ThrowState& state) {
  // In every phase: after a landing the view stays on the resting fruit.
  if (kFollowBelow > state.fruit_x) state.camera_x = state.fruit_x - kFruitScreenX;
  // Vertically only in flight, so the landing frame (already Result) keeps
  // the offset of the last flying frame. Crossing 240 makes the view leap.
  if (state.phase != Phase::Flying) return;
  if (kFollowBelow > state.fruit_y) state.camera_y = state.fruit_y - kFruitScreenY;
  if (state.fruit_y > kFollowBelow) state.camera_y = 0;
}
