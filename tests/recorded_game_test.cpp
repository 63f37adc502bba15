// A whole recorded game through pelora-replay: every rule of a throw shows in
// its rows, so any change to them shows here as the first frame that differs.
// After a deliberate change of the rules, record the rows anew with
//   pelora-replay tests/data/recorded_game.script > tests/data/recorded_game.tsv
// (in an empty folder) and read the difference before committing it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

const std::string kData = PELORA_SOURCE_DIR "/tests/data/";

std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> fields;
  std::istringstream in(row);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

RunResult Replay(const std::string& script) {
  return RunProgram(PELORA_BINARY_DIR "/pelora-replay", {script});
}

TEST(RecordedGame, ReproducesEveryRow) {
#ifdef _WIN32
  GTEST_SKIP() << "the last bits of values from atan2, cos and sin may differ "
                  "from Linux: compared by scripts/compare-replay-rows.py";
#endif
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

TEST(RecordedGame, ARunEndedInMidFlightSavesNothing) {
  ScratchDir dir;
  const std::string old_record("\x00\x90\x17\xC6\x00\x40\x1C\xC6\x00\x90\x17\xC6", 12);
  WriteFileBytes("savedata.dat", old_record);
  // Caught at 340, full power, thrown up and to the left; the window closes
  // 150 frames into the flight, past the old record.
  std::string script = "0 0 1\n";
  for (int i = 0; i < 32; ++i) script += "0 0 0\n";
  for (int i = 0; i < 26; ++i) script += "0 0 1\n";
  for (int i = 0; i < 82 + 150; ++i) script += "520 230 0\n";
  WriteFileBytes("mid-flight", script);
  const RunResult run = Replay("mid-flight");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> rows = Lines(run.out);
  ASSERT_EQ(rows.size(), 1u + 1 + 32 + 26 + 82 + 150);
  const std::vector<std::string> last = Fields(rows.back());
  EXPECT_EQ(last[1], "Flying");
  EXPECT_LT(std::stod(last[16]), -10000.0) << "the record in memory has moved on";
  EXPECT_EQ(ReadFileBytes("savedata.dat"), old_record);
}

}  // namespace
