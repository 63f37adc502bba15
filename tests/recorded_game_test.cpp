// A whole recorded game through pelora-replay: every rule of a throw shows in
// its rows, so any change to them shows here as the first frame that differs.
// After a deliberate change of the rules, record the rows anew with
//   pelora-replay tests/data/recorded_game.script > tests/data/recorded_game.tsv
// (in an empty folder) and read the difference before committing it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

const std::string kData = PELORA_SOURCE_DIR "/tests/data/";

RunResult Replay(const std::string& script) {
  return RunProgram(PELORA_BINARY_DIR "/pelora-replay", {script});
}

TEST(RecordedGame, ReproducesEveryRow) {
  ScratchDir dir;
  const RunResult run = Replay(kData + "recorded_game.script");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> rows = Lines(run.out);
  const std::vector<std::string> expected =
      Lines(ReadFileBytes(kData + "recorded_game.tsv"));
  ASSERT_FALSE(expected.empty());
  for (size_t i = 0; i < expected.size() && i < rows.size(); ++i) {
    ASSERT_EQ(rows[i], expected[i]) << "first difference in row " << i;
  }
  EXPECT_EQ(rows.size(), expected.size());
}

TEST(RecordedGame, TheRecordSurvivesTheNextRun) {
  ScratchDir dir;
  ASSERT_EQ(Replay(kData + "recorded_game.script").status, 0);
  // best_x -17688.7969 as little-endian binary32, between the carried values.
  EXPECT_EQ(ReadFileBytes("savedata.dat"),
            std::string("\x00\x90\x17\xC6\x98\x31\x8A\xC6\x00\x90\x17\xC6", 12));

  WriteFileBytes("one-frame", "0 0 0\n");
  const RunResult next = Replay("one-frame");
  ASSERT_EQ(next.status, 0) << next.err;
  const std::vector<std::string> rows = Lines(next.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[1].find("\t-17688.7969\t"), std::string::npos) << rows[1];
}

}  // namespace
