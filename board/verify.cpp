#include "verify.h"

#include <cmath>
#include <vector>

#include "core/number_format.h"
#include "throw_rules.h"

namespace {

constexpr std::string_view kVersionPrefix = "# version: ";

// The version named in the comment lines before the first frame.
std::string HeaderVersion(std::string_view text) {
  for (std::string_view line : ScriptHeaderComments(text)) {
    if (line.starts_with(kVersionPrefix)) {
      return std::string(line.substr(kVersionPrefix.size(), 40));
    }
  }
  return "";
}

}  // namespace

std::string FormatDistance(double distance) {
  char text[64];
  FormatText(text, sizeof text, "%.2f", distance);
  return text;
}

Verification VerifyRecording(std::string_view text) {
  Verification result;
  std::vector<ScriptFrame> frames;
  if (!ParseScript(text, &frames, &result.error)) {
    result.verdict = Verdict::kMalformed;
    return result;
  }
  result.frames = frames.size();
  if (frames.size() > kMaxRecordingFrames) {
    result.verdict = Verdict::kTooManyFrames;
    return result;
  }
  result.version = HeaderVersion(text);
  // The program's start state: a throw reset to Ready, no button held, the
  // record as a fresh install has it (the record does not steer the throw).
  ThrowState state;
  FrameInput input;
  HighScoreRecord record;
  ResetThrow(state, Phase::Ready);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const ScriptFrame& frame = frames[i];
    int buttons[kButtonReadings] = {};
    for (int r = 0; r < kButtonReadings; ++r) {
      buttons[r] = ScriptFrameReading(frame, r);
    }
    TakeFrameInput(input, frame.x, frame.y, buttons);
    if (StepThrow(state, record, input)) {
      if (++result.landings == 1) {
        result.landing_frame = i + 1;
        result.landing_x = state.landing_x;
      }
    }
  }
  if (result.landings == 0) {
    result.verdict = Verdict::kNoLanding;
    return result;
  }
  if (result.landings > 1) {
    result.verdict = Verdict::kManyLandings;
    return result;
  }
  result.verdict = Verdict::kLanded;
  // As the result screen shows it.
  result.distance = std::fabs(kThrowX - result.landing_x);
  result.distance_text = FormatDistance(result.distance);
  return result;
}
