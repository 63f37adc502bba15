/*
 * Runs FollowCamera once per table row on a fresh ThrowState and compares the view it leaves with
 * the row's, with fruit positions at and beside 240 on both axes.
 */
#include <gtest/gtest.h>

#include "camera.h"

namespace {

TEST(Camera, FollowsByStrictThresholdsAndPhase) {
  struct Case {
    const char* what;
    Phase phase;
    double fruit_x, fruit_y;
    double camera_x, camera_y;  // expected, from a previous view of (5, -7)
  } cases[] = {
      {"x at 240 keeps the view", Phase::Flying, 240.0, 300.0, 5.0, 0.0},
      {"x below 240 follows", Phase::Flying, 239.9, 300.0, 239.9 - 360.0, 0.0},
      {"landing frame follows x, keeps y", Phase::Result, -500.0, 401.0, -860.0, -7.0},
      {"y above 240 follows in flight", Phase::Flying, 300.0, 239.0, 5.0, 39.0},
      {"y at 240 keeps the view", Phase::Flying, 300.0, 240.0, 5.0, -7.0},
      {"y below 240 resets in flight", Phase::Flying, 300.0, 240.5, 5.0, 0.0},
      {"high but not flying", Phase::Falling, 300.0, 20.0, 5.0, -7.0},
      {"both at once", Phase::Flying, -1000.25, -3000.5, -1360.25, -3200.5},
  };
  for (const Case& c : cases) {
    ThrowState state;
    state.phase = c.phase;
    state.fruit_x = c.fruit_x;
    state.fruit_y = c.fruit_y;
    // Neither start value is 0, so a kept view can be told from one reset to 0.
    state.camera_x = 5.0;
    state.camera_y = -7.0;
    FollowCamera(state);
    // The comparison is exact, so the table spells out 239.9 - 360.0: a rounded literal could
    // differ in the last bit.
    EXPECT_EQ(state.camera_x, c.camera_x) << c.what;
    EXPECT_EQ(state.camera_y, c.camera_y) << c.what;
  }
}

}  // namespace
