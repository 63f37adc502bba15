/*
 * Runs the game headless on a one-frame script and checks through the watcher that it starts once,
 * finishes one frame and returns 0.
 */
#include <gtest/gtest.h>

#include "game.h"
#include "headless.h"
#include "test_support.h"

TEST(Smoke, StartsAndEndsHeadless) {
  ScratchDir dir;
  HeadlessSetScript({ScriptFrame{}}, "");
  struct Seen {
    int starts = 0;
    int frames = 0;
    // Set unlike the expected Ready, so a callback that never runs fails.
    Phase last_phase = Phase::Result;
  } seen;
  GameWatcher watcher;
  watcher.started = [](const Game&, void* s) { ++static_cast<Seen*>(s)->starts; };
  watcher.frame_done = [](const Game& game, void* s) {
    ++static_cast<Seen*>(s)->frames;
    static_cast<Seen*>(s)->last_phase = game.throw_state.phase;
  };
  watcher.context = &seen;
  ASSERT_EQ(RunGame(&watcher), 0);
  EXPECT_EQ(seen.starts, 1);
  EXPECT_EQ(seen.frames, 1);
  EXPECT_EQ(seen.last_phase, Phase::Ready);
}
