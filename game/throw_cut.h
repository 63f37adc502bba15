// Cuts each throw out of a run's frames: from the left press that started
// its fall to the frame it lands on. The frames go through the rules alone,
// in step with the game, so the cut is what a replay of it does: the state
// after that press equals the state at the program's start, and the cut
// replays from the start to the same landing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "high_score_record.h"
#include "throw_state.h"

struct ThrowCut {
  ThrowState state;
  FrameInput input;
  HighScoreRecord record;   // only for the step: the cut keeps no record
  std::string frames;       // the script lines of the throw in progress
  std::int64_t frame_count = 0;  // in frames, also past max_frames
  std::int64_t max_frames = 20000;  // past this the lines are no longer kept
};

enum class CutEvent {
  kNone,
  kStarted,  // this frame's press started a fall: frames holds it alone
  kLanded,   // this frame landed: frames holds the whole throw, unless too long
};

// The run's next frame: its cursor, its three button readings, and its
// script line (newline included).
CutEvent CutFrame(ThrowCut& cut, int x, int y, const int (&buttons)[kButtonReadings],
                  std::string_view line);
// After kLanded: false when the throw ran past max_frames and was not kept.
bool CutKept(const ThrowCut& cut);
// The landed throw's distance as the game shows it: "%.2f" metres.
std::string CutDistance(const ThrowCut& cut);
