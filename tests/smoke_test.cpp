#include <gtest/gtest.h>

#include "game.h"
#include "headless.h"
#include "kit_lifetime.h"
#include "test_support.h"

TEST(Smoke, StartsAndEndsHeadless) {
  ScratchDir dir;
  Game game;
  HeadlessSetScript({ScriptFrame{}}, "");
  ASSERT_EQ(StartGame(game), 0);
  while (PumpMessages() == 0) RunFrame(game);
  EndKit();
  EXPECT_EQ(game.throw_state.phase, Phase::Ready);
}
