// A submitted recording replayed through the rules: the same script form
// pelora-replay reads, run from the program's start state. The score is the
// one landing's distance, as the game prints it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "script_reader.h"

// More frames than any one throw needs: over 5 minutes of play.
constexpr std::size_t kMaxRecordingFrames = 20000;

enum class Verdict {
  kLanded,         // exactly one landing
  kMalformed,      // error holds the line and the reader's message
  kTooManyFrames,
  kNoLanding,
  kManyLandings,
};

struct Verification {
  Verdict verdict = Verdict::kNoLanding;
  ScriptError error;
  std::size_t frames = 0;
  std::size_t landings = 0;
  std::size_t landing_frame = 0;  // from 1
  double landing_x = 0.0;
  double distance = 0.0;          // metres from the thrower
  std::string distance_text;      // "%.2f" of distance, as the game shows it
  std::string version;            // from a "# version: " header line, or empty
};

Verification VerifyRecording(std::string_view text);

// The game's own "%.2f": halfway cases round away from zero.
std::string FormatDistance(double distance);
