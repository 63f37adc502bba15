// Each throw cut out of a run, as the page sends it: the recorder hands the
// game's frames over as they run, and every cut replays from the program's
// start to its throw's landing, on its last frame, and to nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game.h"
#include "headless.h"
#include "kit_record.h"
#include "replay_script.h"
#include "test_support.h"
#include "throw_cut.h"

namespace {

const std::string kData = PELORA_SOURCE_DIR "/tests/data/";

struct Landing {
  int frame = 0;
  double landing_x = 0;
  std::string cut;  // empty when the throw was too long to keep
  std::string distance;
};

struct CutRun {
  ThrowCut cut;
  std::vector<Landing> landings;  // as the cut saw them
  std::vector<Landing> game_landings;  // as the game itself had them
  std::vector<int> starts;
  Phase before = Phase::Ready;
};

void Take(const RecordedFrame& frame, void* context) {
  CutRun& run = *static_cast<CutRun*>(context);
  const CutEvent event = CutFrame(run.cut, frame.x, frame.y, frame.buttons,
                                  std::string_view(frame.line, frame.line_length));
  if (event == CutEvent::kStarted) run.starts.push_back(HeadlessFrameNumber());
  if (event != CutEvent::kLanded) return;
  run.landings.push_back({HeadlessFrameNumber(), run.cut.state.landing_x,
                          CutKept(run.cut) ? run.cut.frames : "", CutDistance(run.cut)});
}

// The script run by the game with the recorder's frames going to a cut.
CutRun PlayWithCut(const std::string& script, std::int64_t max_frames) {
  ScratchDir dir;
  CutRun run;
  run.cut.max_frames = max_frames;
  HeadlessSetScript(ParseOk(script), "");
  ListenToRecordedFrames(Take, &run);
  GameWatcher watcher;
  watcher.context = &run;
  watcher.frame_done = [](const Game& game, void* context) {
    CutRun& r = *static_cast<CutRun*>(context);
    if (r.before == Phase::Flying && game.throw_state.phase == Phase::Result) {
      r.game_landings.push_back({HeadlessFrameNumber(), game.throw_state.landing_x, "", ""});
    }
    r.before = game.throw_state.phase;
  };
  EXPECT_EQ(RunGame(&watcher), 0);
  ListenToRecordedFrames(nullptr, nullptr);
  return run;
}

TEST(ThrowCut, EachLandedThrowReplaysFromTheStartToTheSameLanding) {
  const CutRun whole = PlayWithCut(ReadFileBytes(kData + "recorded_game.script"), 20000);
  // Three landings; a crush between the first two starts no cut of its own.
  ASSERT_EQ(whole.landings.size(), 3u);
  ASSERT_EQ(whole.game_landings.size(), whole.landings.size());
  EXPECT_EQ(whole.starts, (std::vector<int>{4, 243, 304, 438}));
  for (std::size_t i = 0; i < whole.landings.size(); ++i) {
    const Landing& landing = whole.landings[i];
    SCOPED_TRACE("the landing on frame " + std::to_string(landing.frame));
    EXPECT_EQ(landing.frame, whole.game_landings[i].frame);
    EXPECT_EQ(landing.landing_x, whole.game_landings[i].landing_x);
    ASSERT_FALSE(landing.cut.empty());

    const CutRun again = PlayWithCut(landing.cut, 20000);
    ASSERT_EQ(again.game_landings.size(), 1u) << landing.cut;
    EXPECT_EQ(again.game_landings[0].frame,
              static_cast<int>(ParseOk(landing.cut).size())) << "lands on the cut's last frame";
    EXPECT_EQ(again.game_landings[0].landing_x, landing.landing_x);
    EXPECT_EQ(again.starts, std::vector<int>{1});
  }
  // Shown as the result screen shows it, from the thrower.
  EXPECT_EQ(whole.landings[2].distance, "17988.80");
}

// A throw past the limit is not kept, and the next one is again: a long
// first throw (194 frames) and last (353), a short middle one (128).
TEST(ThrowCut, AThrowPastTheLimitIsDroppedAndTheNextIsKept) {
  const CutRun run = PlayWithCut(ReadFileBytes(kData + "recorded_game.script"), 150);
  ASSERT_EQ(run.landings.size(), 3u);
  EXPECT_TRUE(run.landings[0].cut.empty());
  EXPECT_EQ(ParseOk(run.landings[1].cut).size(), 128u);
  EXPECT_TRUE(run.landings[2].cut.empty());
  EXPECT_EQ(run.landings[2].distance, "17988.80") << "the distance is still known";
}

}  // namespace
