// The made-up throws the board is loaded with: each one played by the game
// lands once, on its last frame, where the maker says; no two are alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "game.h"
#include "headless.h"
#include "test_support.h"
#include "throw_maker.h"

namespace {

struct Played {
  Phase before = Phase::Ready;
  int landings = 0;
  int landing_frame = 0;
  double landing_x = 0;
  bool crushed = false;
};

Played Play(const std::string& script) {
  ScratchDir dir;
  Played played;
  HeadlessSetScript(ParseOk(script), "");
  GameWatcher watcher;
  watcher.context = &played;
  watcher.frame_done = [](const Game& game, void* context) {
    Played& p = *static_cast<Played*>(context);
    if (p.before == Phase::Flying && game.throw_state.phase == Phase::Result) {
      ++p.landings;
      p.landing_frame = HeadlessFrameNumber();
      p.landing_x = game.throw_state.landing_x;
    }
    p.crushed = p.crushed || game.throw_state.crushed != 0;
    p.before = game.throw_state.phase;
  };
  EXPECT_EQ(RunGame(&watcher), 0);
  return played;
}

TEST(ThrowMaker, EachThrowLandsOnceOnItsLastFrameWhereTheMakerSays) {
  // The first, each catch height, the longest hold, a far aim, and past
  // every aim, where missed passes come in.
  for (const std::uint64_t index : {0ULL, 1ULL, 6ULL, 7ULL, 174ULL, 100000ULL,
                                    7ULL * 25 * 640 * 480 + 3}) {
    SCOPED_TRACE("throw " + std::to_string(index));
    const MadeThrow made = MakeThrow(index);
    ASSERT_EQ(made.recording.find("# version: "), made.recording.find('\n') + 1);
    const Played played = Play(made.recording);
    EXPECT_EQ(played.landings, 1);
    EXPECT_FALSE(played.crushed);
    EXPECT_EQ(played.landing_frame, made.frames);
    EXPECT_EQ(static_cast<int>(ParseOk(made.recording).size()), made.frames);
    EXPECT_EQ(played.landing_x, made.landing_x);
  }
}

TEST(ThrowMaker, NeighboursDiffer) {
  std::set<std::string> recordings;
  for (std::uint64_t index = 0; index < 3000; ++index) {
    const MadeThrow made = MakeThrow(index);
    EXPECT_TRUE(recordings.insert(made.recording).second) << "throw " << index;
  }
}

}  // namespace
