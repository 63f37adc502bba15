#include "throw_cut.h"

#include <cmath>
#include <cstdio>

#include "throw_numbers.h"
#include "throw_rules.h"

CutEvent CutFrame(ThrowCut& cut, int x, int y, const int (&buttons)[kButtonReadings],
                  std::string_view line) {
  const Phase before = cut.state.phase;
  TakeFrameInput(cut.input, x, y, buttons);
  const bool landed = StepThrow(cut.state, cut.record, cut.input);
  // Ready and Result go to Falling only on a fresh left press, which resets
  // the throw: from here on the run is a replay's from its first frame.
  if ((before == Phase::Ready || before == Phase::Result) &&
      cut.state.phase == Phase::Falling) {
    cut.frames.assign(line);
    cut.frame_count = 1;
    return CutEvent::kStarted;
  }
  if (before == Phase::Ready) return CutEvent::kNone;  // nothing to keep yet
  ++cut.frame_count;
  if (cut.frame_count <= cut.max_frames) {
    cut.frames.append(line);
  } else if (!cut.frames.empty()) {
    cut.frames.clear();
    cut.frames.shrink_to_fit();  // an endless fall must not fill the memory
  }
  return landed ? CutEvent::kLanded : CutEvent::kNone;
}

bool CutKept(const ThrowCut& cut) { return cut.frame_count <= cut.max_frames; }

std::string CutDistance(const ThrowCut& cut) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", std::fabs(kThrowX - cut.state.landing_x));
  return text;
}
