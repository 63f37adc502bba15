/*
 * Derives a frame's sound cues by comparing the phase before a step with the phase after it.
 * One-shot sounds start on particular transitions, while lasting sounds are set from the new phase
 * alone. The same memory object must be passed from throw to landing, because it carries the old
 * record across the flight.
 */
#include "sound_events.h"

#include <cmath>

#include "throw_numbers.h"

namespace {

void Start(SoundCues& cues, Sound sound) {
  // Once the array is full, further starts are dropped.
  if (cues.start_count < kMaxSoundStarts) cues.starts[cues.start_count++] = sound;
}

Sound CatchSound(double rating) {
  if (rating == kGoodRating) return Sound::CatchGood;
  if (rating == kBadRating) return Sound::CatchBad;
  return Sound::CatchPlain;
}

// Speed in sixteenths of a unit per frame, on a coarse grid so that the
// last bit of a velocity never shows.
int CoarseSpeed(double vel_x, double vel_y) {
  const double speed = std::sqrt(vel_x * vel_x + vel_y * vel_y) * 16.0;
  // The cap also keeps the multiplication by 1000 in CueSounds within int, at 1000000000 at most.
  if (!(speed < 1.0e6)) return 1000000;  // also NaN
  return static_cast<int>(speed);
}

}  // namespace

const char* SoundName(Sound sound) {
  switch (sound) {
    case Sound::Fall: return "fall";
    case Sound::CatchGood: return "catch-good";
    case Sound::CatchPlain: return "catch-plain";
    case Sound::CatchBad: return "catch-bad";
    case Sound::Charge: return "charge";
    case Sound::Crush: return "crush";
    case Sound::WindUp: return "windup";
    case Sound::Throw: return "throw";
    case Sound::Flight: return "flight";
    case Sound::Landing: return "landing";
    case Sound::Record: return "record";
  }
  return "unknown";
}

SoundCues CueSounds(const ThrowState& before, const ThrowState& after,
                    const HighScoreRecord& record, SoundMemory& memory) {
  SoundCues cues;
  const Phase from = before.phase;
  const Phase to = after.phase;
  if (to == Phase::Falling && from != Phase::Falling) Start(cues, Sound::Fall);
  if (from == Phase::Falling && to == Phase::Holding) {
    Start(cues, CatchSound(after.catch_rating));
  }
  if (from == Phase::Holding && to == Phase::Result && after.crushed != 0) {
    Start(cues, Sound::Crush);
  }
  if (from == Phase::WindingUp && to == Phase::Flying) {
    memory.best_x_at_throw = record.best_x;
    // A full-power GOOD throw is 2 * 50 * 1.2 = 120 units per frame.
    const int speed = CoarseSpeed(after.vel_x, after.vel_y);
    // At 60 units per frame the speed is 960, and 960 * 1000 / 1920 gives a strength of 500.
    const int strength = speed * 1000 / (120 * 16);
    cues.throw_strength = strength > 1000 ? 1000 : strength;
    Start(cues, Sound::Throw);
  }
  if (from == Phase::Flying && to == Phase::Result) {
    Start(cues, Sound::Landing);
    // The record passed in may already include this landing, so it is compared with the value
    // saved at the throw. A smaller x is a longer throw, and an equal one gets no fanfare.
    if (record.best_x < memory.best_x_at_throw) Start(cues, Sound::Record);
  }
  // The charge sounds through the frame that holds, so a catch starts it.
  if (to == Phase::Holding) {
    cues.charge_on = true;
    cues.charge_power = after.power;
  }
  cues.windup_on = to == Phase::WindingUp;
  if (to == Phase::Flying) {
    cues.flight_on = true;
    cues.flight_speed = CoarseSpeed(after.vel_x, after.vel_y);
  }
  return cues;
}
