#include "throw_maker.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "pelora_version.h"
#include "throw_numbers.h"
#include "throw_rules.h"

namespace {

struct Maker {
  ThrowState state;
  FrameInput input;
  HighScoreRecord record;
  MadeThrow made;
  int landings = 0;
};

// One frame, every button reading the same.
void Frame(Maker& maker, int x, int y, int buttons) {
  const int readings[kButtonReadings] = {buttons, buttons, buttons};
  TakeFrameInput(maker.input, x, y, readings);
  if (StepThrow(maker.state, maker.record, maker.input)) ++maker.landings;
  char line[48];
  std::snprintf(line, sizeof line, "%d %d %d\n", x, y, buttons);
  maker.made.recording += line;
  ++maker.made.frames;
}

}  // namespace

MadeThrow MakeThrow(std::uint64_t index) {
  constexpr int kHeights = 7;  // 310 to 370: the fall's steps inside the band
  constexpr int kHolds = 25;   // 1 to 25 held frames; 26 crushes
  constexpr int kAims = 640 * 480;
  std::uint64_t rest = index;
  const int height = 310 + 10 * static_cast<int>(rest % kHeights);
  rest /= kHeights;
  const int hold = 1 + static_cast<int>(rest % kHolds);
  rest /= kHolds;
  // One aim per index below 7 * 25 * 640 * 480, neighbours far apart (the
  // factor is prime to the count); past that up to 15 passes missed before
  // the catch keep them apart.
  const std::uint64_t aim_index = rest % kAims * 160001ULL % kAims;
  const int passes = static_cast<int>(rest / kAims % 16);
  const int aim_x = static_cast<int>(aim_index % 640);
  const int aim_y = static_cast<int>(aim_index / 640);

  Maker maker;
  maker.made.recording = std::string("# pelora mouse recording, made up for the board's load\n") +
                         "# version: " + kPeloraVersion + "\n# savedata.dat: none\n";
  ResetThrow(maker.state, Phase::Ready);
  Frame(maker, 100, 100, kLeftButton);  // the press that starts the fall
  int passed = 0;
  while (maker.state.phase == Phase::Falling) {
    // The catch press on the frame whose step brings the fruit to height.
    const bool at = std::lround(maker.state.fruit_y + maker.state.vel_y) == height;
    if (at && passed == passes) {
      Frame(maker, 100, 100, kLeftButton);
    } else {
      if (at) ++passed;
      Frame(maker, 100, 100, 0);
    }
  }
  for (int i = 0; i < hold; ++i) Frame(maker, aim_x, aim_y, kLeftButton);
  while (maker.state.phase != Phase::Result) Frame(maker, aim_x, aim_y, 0);
  if (maker.landings != 1 || maker.state.crushed != 0) {
    throw std::logic_error("a made throw did not land once: index " + std::to_string(index));
  }
  maker.made.landing_x = maker.state.landing_x;
  char distance[64];
  std::snprintf(distance, sizeof distance, "%.2f", std::fabs(kThrowX - maker.state.landing_x));
  maker.made.distance = distance;
  return maker.made;
}
