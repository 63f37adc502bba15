#include "throw_rules.h"

#include <cmath>
#include <cstdint>

#include "throw_numbers.h"

namespace {

bool JustPressed(const FrameInput& input) {
  return input.left_press_frames == 1;
}

double RateCatch(double y) {
  if (kGoodTop <= y && y <= kGoodBottom) return kGoodRating;
  if (y <= kBadTop || y >= kBadBottom) return kBadRating;
  return kPlainRating;
}

void StepFalling(ThrowState& state, const FrameInput& input) {
  state.fruit_x += state.vel_x;
  state.fruit_y += state.vel_y;
  if (kCatchBandTop < state.fruit_y && state.fruit_y < kCatchBandBottom &&
      JustPressed(input)) {
    state.catch_y = state.fruit_y;
    state.catch_rating = RateCatch(state.fruit_y);
    state.phase = Phase::Holding;
  }
  // After the catch test, so a caught fruit never wraps (it is inside the band).
  if (state.fruit_y > kWrapBelow) state.fruit_y = kWrapTo;
}

void StepHolding(ThrowState& state, const FrameInput& input) {
  // The later readings, not the first: any button charges, and a release
  // must show in two readings before the wind-up starts.
  if (input.buttons[1] != 0) {
    state.fruit_y = state.catch_y;
    state.power += kPowerPerFrame;
    if (state.power > kCrushAbove) {
      state.fruit_broken = true;
      state.crushed = 1;
      state.phase = Phase::Result;
    }
  } else if (input.buttons[2] == 0) {
    state.phase = Phase::WindingUp;
  }
}

double LimitAim(double angle) {
  if (kAimUpLimit < angle && angle < 0) return kAimUpLimit;
  if (0 < angle && angle < kAimDownLimit) return kAimDownLimit;
  return angle;
}

void StepWindingUp(ThrowState& state, const FrameInput& input) {
  state.windup_frames -= 1;
  if (state.windup_frames > 0) state.arm_angle -= kArmTurnPerFrame;
  state.aim_angle = LimitAim(std::atan2(static_cast<double>(input.mouse_y) - kAimOriginY,
                                        static_cast<double>(input.mouse_x) - kAimOriginX));
  if (state.windup_frames < 0) {
    state.phase = Phase::Flying;
    // The speed is an integer product first, then a double.
    const double speed = static_cast<double>(2 * state.power);
    state.vel_x = std::cos(state.aim_angle) * speed * state.catch_rating;
    state.vel_y = std::sin(state.aim_angle) * speed * state.catch_rating;
  }
}

// true on the landing.
bool StepFlying(ThrowState& state, HighScoreRecord& record) {
  state.vel_y += kGravity;
  state.fruit_x += state.vel_x;
  state.fruit_y += state.vel_y;
  // Before the landing test, so a record set on the landing frame is saved.
  if (static_cast<double>(record.best_x) > state.fruit_x) {
    record.best_x = static_cast<float>(state.fruit_x);
  }
  if (state.fruit_y <= kGround) return false;
  state.fruit_broken = true;
  state.landing_x = state.fruit_x;
  state.phase = Phase::Result;
  return true;
}

}  // namespace

const char* PhaseName(Phase phase) {
  switch (phase) {
    case Phase::Ready: return "Ready";
    case Phase::Falling: return "Falling";
    case Phase::Holding: return "Holding";
    case Phase::WindingUp: return "WindingUp";
    case Phase::Flying: return "Flying";
    case Phase::Result: return "Result";
  }
  return "Unknown";
}

void ResetThrow(ThrowState& state, Phase phase) {
  state = ThrowState{};  // the record's initialisers are the start values
  state.phase = phase;
}

void TakeFrameInput(FrameInput& input, int mouse_x, int mouse_y,
                    const int (&buttons)[kButtonReadings]) {
  input.mouse_x = mouse_x;
  input.mouse_y = mouse_y;
  for (int i = 0; i < kButtonReadings; ++i) input.buttons[i] = buttons[i];
  if ((buttons[0] & kLeftButton) != 0) {
    // Saturates rather than overflowing after a very long hold.
    if (input.left_press_frames < INT32_MAX) input.left_press_frames += 1;
  } else {
    input.left_press_frames = 0;
  }
}

bool StepThrow(ThrowState& state, HighScoreRecord& record,
               const FrameInput& input) {
  switch (state.phase) {
    case Phase::Ready:
      if (JustPressed(input)) state.phase = Phase::Falling;
      break;
    case Phase::Falling: StepFalling(state, input); break;
    case Phase::Holding: StepHolding(state, input); break;
    case Phase::WindingUp: StepWindingUp(state, input); break;
    case Phase::Flying: return StepFlying(state, record);
    case Phase::Result:
      if (JustPressed(input)) ResetThrow(state, Phase::Falling);
      break;
  }
  return false;
}
