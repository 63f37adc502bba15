// The game's frame around the rules: the input read once before the step,
// and the record saved by the frame that lands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame_input.h"
#include "game.h"
#include "headless.h"
#include "kit_lifetime.h"
#include "replay_script.h"
#include "test_support.h"

namespace {

const std::string kData = PELORA_SOURCE_DIR "/tests/data/";

// The script's readings come back in order, the last given repeating.
TEST(GameFrame, ReadFrameInputTakesTheCursorAndThreeReadingsInOrder) {
  struct Case {
    const char* line;
    int x, y;
    int buttons[kButtonReadings];
    int left_press_frames;
  } cases[] = {
      {"10 -20 1", 10, -20, {1, 1, 1}, 1},
      {"700 5 3/0", 700, 5, {3, 0, 0}, 2},
      {"0 0 0/4/1", 0, 0, {0, 4, 1}, 0},
      {"1 2 6/6/1", 1, 2, {6, 6, 1}, 0},
      {"3 4 1/0/2", 3, 4, {1, 0, 2}, 1},
  };
  std::string script;
  for (const Case& c : cases) script += std::string(c.line) + "\n";
  HeadlessSetScript(ParseOk(script), "");
  FrameInput input;
  for (const Case& c : cases) {
    ASSERT_EQ(PumpMessages(), 0);
    ReadFrameInput(input);
    EXPECT_EQ(input.mouse_x, c.x) << c.line;
    EXPECT_EQ(input.mouse_y, c.y) << c.line;
    for (int i = 0; i < kButtonReadings; ++i) {
      EXPECT_EQ(input.buttons[i], c.buttons[i]) << c.line << ", reading " << i;
    }
    EXPECT_EQ(input.left_press_frames, c.left_press_frames) << c.line;
  }
}

std::string BytesOf(const HighScoreRecord& record) {
  std::string bytes(12, '\0');
  std::memcpy(bytes.data(), &record.reserved_first, 4);
  std::memcpy(bytes.data() + 4, &record.best_x, 4);
  std::memcpy(bytes.data() + 8, &record.reserved_last, 4);
  return bytes;
}

// After every frame of the recorded game (two landings, a crush), whether
// savedata.dat changed: only on a landing's own frame, to the record then.
TEST(GameFrame, TheLandingFrameSavesTheRecordAndNoOtherDoes) {
  ScratchDir dir;
  CopyGamePictures();
  struct Watch {
    Phase before = Phase::Ready;
    std::string file;
    int landings = 0;
  } watch;
  HeadlessSetScript(ParseOk(ReadFileBytes(kData + "recorded_game.script")), "");
  GameWatcher watcher;
  watcher.context = &watch;
  watcher.frame_done = [](const Game& game, void* context) {
    Watch& w = *static_cast<Watch*>(context);
    const std::string at = "frame " + std::to_string(HeadlessFrameNumber());
    const std::string now = ReadFileBytes("savedata.dat");
    const bool landed = w.before == Phase::Flying &&
                        game.throw_state.phase == Phase::Result;
    if (landed) {
      EXPECT_EQ(now, BytesOf(game.record)) << at;
      ++w.landings;
    } else {
      EXPECT_EQ(now, w.file) << at << ": saved off a landing";
    }
    w.file = now;
    w.before = game.throw_state.phase;
  };
  ASSERT_EQ(RunGame(&watcher), 0);
  EXPECT_GE(watch.landings, 2);
}

}  // namespace
