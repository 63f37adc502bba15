// The state of one throw and the frame's mouse input: the records the throw
// rules (throw_rules.cpp) advance once a frame and everything else reads.
#pragma once

#include <cstdint>

#include "throw_numbers.h"

enum class Phase : std::int32_t {
  Ready = 0,      // only before the first click of the run
  Falling = 1,    // the fruit falls past the hand; a left click catches it
  Holding = 2,    // caught; any held button charges power
  WindingUp = 3,  // released; the arm turns for 81 frames while aiming
  Flying = 4,     // thrown; gravity until it passes the ground
  Result = 5,     // landed or crushed; a left click starts the next throw
};

const char* PhaseName(Phase phase);

struct ThrowState {
  Phase phase = Phase::Ready;
  // The initialisers are the start values ResetThrow gives every throw.
  double fruit_x = kThrowX;    // fruit anchor, world units, + is right; thrown from here
  double fruit_y = kStartHeight;  // world units, + is down; ground at 400
  double vel_x = 0.0;          // units per frame
  double vel_y = kFallSpeed;   // units per frame, + is down
  std::int32_t power = 0;      // 2 per held frame: 0..50, 52 after a crush
  double catch_rating = kPlainRating;  // 1.2, 1.0 or 0.8
  double catch_y = 0.0;        // fruit_y at the catch
  double arm_angle = 0.0;      // radians, falls by 0.32 per turning frame
  double aim_angle = 0.0;      // radians, clockwise from +x
  std::int32_t windup_frames = kWindUpCount;  // countdown; throws when it passes below 0
  double camera_x = 0.0;       // view offset, written by FollowCamera
  double camera_y = 0.0;
  double landing_x = 0.0;      // fruit_x on the landing frame
  std::uint8_t crushed = 0;    // 1: the throw ended by over-charging
  bool fruit_broken = false;   // crushed or landed: drawn as the broken fruit
};

// A frame reads the buttons three times, in this order: the first for the
// left press, the second and third for a release while holding, which must
// show in both.
constexpr int kButtonReadings = 3;
// The left button's bit in a reading, as the kit reports it; any bit set
// is a button down.
constexpr int kLeftButton = 1 << 0;

// Everything a frame takes from the mouse, read once before its step, so
// that the rules themselves never touch the mouse.
struct FrameInput {
  int mouse_x = 0;                    // cursor, back-buffer pixels
  int mouse_y = 0;
  int buttons[kButtonReadings] = {};  // masks of the buttons down, in reading order
  std::int32_t left_press_frames = 0;  // consecutive frames the left is down
};
