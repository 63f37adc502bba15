// The numbers of a throw, in one place: the rules (throw_rules.cpp) use them
// all; the start values are the throw state's initialisers; the drawing and
// the texts take the few points they share with the rules from here.
#pragma once

#include <cstdint>

// Where every throw starts.
constexpr double kThrowX = 300.0;       // fruit_x at the start; distances count from here
constexpr double kStartHeight = 10.0;   // fruit_y when a fall begins
constexpr double kFallSpeed = 10.0;     // vel_y of the fall, units per frame
// The wind-up counts down from here and throws once it passes below 0, so
// it lasts kWindUpCount + 1 frames (81).
constexpr std::int32_t kWindUpCount = 80;

// The catch band and its ratings; a catch needs a fresh left press.
constexpr double kCatchBandTop = 300.0;     // strict
constexpr double kCatchBandBottom = 380.0;  // strict
constexpr double kGoodTop = 330.0;          // inclusive
constexpr double kGoodBottom = 350.0;       // inclusive
constexpr double kBadTop = 310.0;           // at or above this height
constexpr double kBadBottom = 370.0;        // at or below this height
// The ratings; the texts compare catch_rating with them exactly.
constexpr double kGoodRating = 1.2;
constexpr double kPlainRating = 1.0;
constexpr double kBadRating = 0.8;

constexpr double kWrapBelow = 500.0;  // an uncaught fruit past this...
constexpr double kWrapTo = -50.0;     // ...falls again from above

constexpr int kPowerPerFrame = 2;
constexpr int kCrushAbove = 50;
constexpr double kArmTurnPerFrame = 0.32;  // radians

// The point the aim turns about, in screen pixels; the aim line is drawn
// from it.
constexpr double kAimOriginX = 620.0;
constexpr double kAimOriginY = 330.0;
// The limits are a hair inside -pi/2 and pi, so an aim up and to the right
// drifts slightly right and an aim below level slightly down.
constexpr double kAimUpLimit = -1.57075;
constexpr double kAimDownLimit = 3.1415;

constexpr double kGravity = 0.8;   // units per frame per frame
constexpr double kGround = 400.0;  // landed once strictly below it
