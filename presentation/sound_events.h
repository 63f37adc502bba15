// What is heard, read from the throw state before and after each step: the
// rules know nothing of sound.
#pragma once

#include <cstdint>

#include "high_score_record.h"
#include "throw_state.h"

enum class Sound : std::int32_t {
  Fall,        // a fall begins (not each wrap of an uncaught fruit)
  CatchGood,
  CatchPlain,
  CatchBad,
  Charge,      // held: a tone that rises with the power
  Crush,
  WindUp,      // the arm turns
  Throw,       // stronger for a faster throw
  Flight,      // wind that follows the fruit's speed
  Landing,
  Record,      // a short fanfare after a landing that set a new record
};
constexpr int kSoundKinds = 11;

const char* SoundName(Sound sound);

// At most this many sounds start in one frame (a landing and its fanfare).
constexpr int kMaxSoundStarts = 4;

// A frame's orders for the mixer. Every number is an integer, so that the
// mixer never sees the last bits in which maths libraries differ.
struct SoundCues {
  Sound starts[kMaxSoundStarts] = {};
  int start_count = 0;
  int throw_strength = 0;  // 0..1000, for a Throw among the starts
  // The lasting sounds: on for as long as their phase lasts.
  bool charge_on = false;
  int charge_power = 0;    // the power, 0..52
  bool windup_on = false;
  bool flight_on = false;
  int flight_speed = 0;    // the fruit's speed, sixteenths of a unit per frame
};

// What the cues need to remember from frame to frame.
struct SoundMemory {
  float best_x_at_throw = 0.0f;  // the record when the current flight began
};

// The cues of a frame from the state before and after its step, and the
// record after it.
SoundCues CueSounds(const ThrowState& before, const ThrowState& after,
                    const HighScoreRecord& record, SoundMemory& memory);
