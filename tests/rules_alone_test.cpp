// The rules linked alone, with no kit and no persistence: the recorded
// game's frames, read here from its script, go through TakeFrameInput and
// StepThrow and give the recorded rows and the same landings. The camera
// columns are the drawing's and are not compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "throw_rules.h"

namespace {

const std::string kData = PELORA_SOURCE_DIR "/tests/data/";

struct ScriptFrame {
  int x = 0;
  int y = 0;
  int buttons[kButtonReadings] = {};
};

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// `X Y B1[/B2[/B3]] [shot] [# comment]`; blank and # lines are no frames.
// Past the last reading given, the last repeats. The script is our own
// test data, so a fault in it fails the test rather than being reported.
std::vector<ScriptFrame> ReadScript(const std::string& path) {
  std::vector<ScriptFrame> frames;
  for (const std::string& line : ReadLines(path)) {
    std::istringstream words(line);
    std::string x, y, buttons;
    if (!(words >> x) || x[0] == '#') continue;
    EXPECT_TRUE(words >> y >> buttons) << line;
    ScriptFrame frame;
    frame.x = std::stoi(x);
    frame.y = std::stoi(y);
    std::istringstream readings(buttons);
    int count = 0;
    for (std::string reading; std::getline(readings, reading, '/');) {
      EXPECT_LT(count, kButtonReadings) << line;
      if (count < kButtonReadings) frame.buttons[count++] = std::stoi(reading);
    }
    for (int i = count; i < kButtonReadings; ++i) {
      frame.buttons[i] = frame.buttons[i - 1];
    }
    frames.push_back(frame);
  }
  return frames;
}

std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> fields;
  std::istringstream in(row);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

// Rows print doubles as %.17g, which reads back to the same double.
void ExpectValue(const std::string& what, double got, const std::string& field) {
  const double expected = std::strtod(field.c_str(), nullptr);
#ifdef _WIN32
  // The maths library may round the last bits of atan2, cos and sin apart
  // from Linux's, where the rows were recorded.
  EXPECT_NEAR(got, expected, 1e-9 * (1.0 + std::abs(expected))) << what;
#else
  EXPECT_EQ(got, expected) << what;
#endif
}

TEST(RulesAlone, PlayTheRecordedGameToItsLandings) {
  const std::vector<ScriptFrame> frames = ReadScript(kData + "recorded_game.script");
  const std::vector<std::string> rows = ReadLines(kData + "recorded_game.tsv");
  ASSERT_FALSE(frames.empty());
  ASSERT_EQ(rows.size(), frames.size() + 1) << "a header and a row per frame";

  ThrowState state;
  FrameInput input;
  HighScoreRecord record;
  ResetThrow(state, Phase::Ready);
  std::vector<std::size_t> landings;
  std::vector<std::size_t> expected_landings;
  Phase before = state.phase;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const ScriptFrame& frame = frames[i];
    TakeFrameInput(input, frame.x, frame.y, frame.buttons);
    if (StepThrow(state, record, input)) landings.push_back(i + 1);

    const std::vector<std::string> row = Fields(rows[i + 1]);
    ASSERT_EQ(row.size(), 18u) << rows[i + 1];
    const std::string at = "frame " + row[0];
    ASSERT_EQ(PhaseName(state.phase), row[1]) << at;
    if (before == Phase::Flying && state.phase == Phase::Result) {
      expected_landings.push_back(i + 1);
    }
    before = state.phase;
    ExpectValue(at + " fruit_x", state.fruit_x, row[2]);
    ExpectValue(at + " fruit_y", state.fruit_y, row[3]);
    ExpectValue(at + " vel_x", state.vel_x, row[4]);
    ExpectValue(at + " vel_y", state.vel_y, row[5]);
    EXPECT_EQ(std::to_string(state.power), row[6]) << at;
    ExpectValue(at + " catch_rating", state.catch_rating, row[7]);
    ExpectValue(at + " catch_y", state.catch_y, row[8]);
    ExpectValue(at + " arm_angle", state.arm_angle, row[9]);
    ExpectValue(at + " aim_angle", state.aim_angle, row[10]);
    EXPECT_EQ(std::to_string(state.windup_frames), row[11]) << at;
    ExpectValue(at + " landing_x", state.landing_x, row[14]);
    EXPECT_EQ(std::to_string(state.crushed), row[15]) << at;
    // best_x as a float, as it is saved.
    EXPECT_EQ(record.best_x, std::strtof(row[16].c_str(), nullptr)) << at;
    EXPECT_EQ(std::to_string(input.left_press_frames), row[17]) << at;
    if (HasFailure()) break;  // the first frame that differs tells the fault
  }
  ASSERT_FALSE(expected_landings.empty()) << "the recorded game lands";
  EXPECT_EQ(landings, expected_landings)
      << "StepThrow reports each landing on its own frame, and nothing else";
  EXPECT_EQ(record.best_x, -17688.7969f) << "the record saved at the last landing";
}

}  // namespace
