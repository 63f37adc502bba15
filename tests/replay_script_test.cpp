// The replay script parser and the row formatter, called directly.
#include "replay_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "replay_rows.h"

namespace {

std::vector<ScriptFrame> ParseOk(const std::string& text) {
  std::vector<ScriptFrame> frames;
  ScriptError error;
  EXPECT_TRUE(ParseScript(text, &frames, &error))
      << "line " << error.line << ": " << error.message;
  return frames;
}

void ExpectFrame(const ScriptFrame& frame, int x, int y, int buttons, bool shot,
                 const char* label) {
  EXPECT_EQ(frame.x, x) << label;
  EXPECT_EQ(frame.y, y) << label;
  EXPECT_EQ(frame.buttons, buttons) << label;
  EXPECT_EQ(frame.shot, shot) << label;
}

TEST(ReplayScript, ReadsEveryFormOfAFrameLine) {
  const std::vector<ScriptFrame> frames = ParseOk(
      "0 0 0\n"
      "+5 -7 +1\n"
      "\t 12\t\t-3   2  shot  \n"
      "2147483647 -2147483648 7\r\n"
      "007 -00 4 shot\r\n"
      "640 480 -1");  // last line without a newline
  ASSERT_EQ(frames.size(), 6u);
  ExpectFrame(frames[0], 0, 0, 0, false, "zeros");
  ExpectFrame(frames[1], 5, -7, 1, false, "signs");
  ExpectFrame(frames[2], 12, -3, 2, true, "tabs and spaces");
  ExpectFrame(frames[3], 2147483647, -2147483648, 7, false, "int limits, CR");
  ExpectFrame(frames[4], 7, 0, 4, true, "leading zeros, shot before CR");
  ExpectFrame(frames[5], 640, 480, -1, false, "no final newline");
}

TEST(ReplayScript, BlankAndCommentLinesAreNoFrames) {
  const std::vector<ScriptFrame> frames = ParseOk(
      "\n"
      "# a comment 1 2 3\n"
      "   \t \r\n"
      "1 1 1\n"
      "#1 2 3\n"
      "  # indented comment\n"
      "\r\n"
      "2 2 2\n"
      "\n\n");
  ASSERT_EQ(frames.size(), 2u);
  ExpectFrame(frames[0], 1, 1, 1, false, "first");
  ExpectFrame(frames[1], 2, 2, 2, false, "second");
  EXPECT_TRUE(ParseOk("").empty());
  EXPECT_TRUE(ParseOk("# only\n\n").empty());
}

TEST(ReplayScript, NamesTheFirstMalformedLine) {
  struct Case {
    const char* name;
    const char* text;
    std::size_t line;
    const char* in_message;  // a word the message must hold
  };
  const Case cases[] = {
      {"word for X", "a 2 0\n", 1, "X"},
      {"decimal point", "1.5 2 0\n", 1, "X"},
      {"hex", "0 0x10 0\n", 1, "Y"},
      {"exponent", "0 0 1e3\n", 1, "BUTTONS"},
      {"sign alone", "- 1 0\n", 1, "X"},
      {"plus alone", "+ 1 0\n", 1, "X"},
      {"two signs", "+-1 1 0\n", 1, "X"},
      {"sign after digits", "1- 1 0\n", 1, "X"},
      {"commas", "1,2,0\n", 1, "Y"},
      {"one field", "5\n", 1, "Y"},
      {"two fields", "1 2\n", 1, "BUTTONS"},
      {"fifth word", "1 2 0 shot shot\n", 1, "shot"},
      {"four numbers", "1 2 0 0\n", 1, "shot"},
      {"wrong case", "1 2 0 Shot\n", 1, "Shot"},
      {"shots", "1 2 0 shots\n", 1, "shots"},
      {"X above int", "2147483648 0 0\n", 1, "range"},
      {"Y below int", "0 -2147483649 0\n", 1, "range"},
      {"BUTTONS far above", "0 0 99999999999999999999\n", 1, "range"},
      {"CR inside", "1\r2 0\n", 1, "X"},
      {"two CRs", "1 2 0\r\r\n", 1, "BUTTONS"},
      {"vertical tab", "1\v2 0\n", 1, "X"},
      {"after blank and comment lines", "0 0 0\n\n# c\n1 2 x\n", 4, "BUTTONS"},
      {"first of two bad lines", "0 0 0\nbad\n1 2\n", 2, "X"},
      {"last line without newline", "0 0 0\n0 0", 2, "BUTTONS"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptFrame> frames;
    ScriptError error;
    EXPECT_FALSE(ParseScript(c.text, &frames, &error)) << c.name;
    EXPECT_EQ(error.line, c.line) << c.name;
    EXPECT_NE(error.message.find(c.in_message), std::string::npos)
        << c.name << ": " << error.message;
  }
}

TEST(ReplayScript, MessagesQuoteOddBytesReadably) {
  std::vector<ScriptFrame> frames;
  ScriptError error;
  ASSERT_FALSE(ParseScript(std::string("1 2 \x01\x00z\n", 9), &frames, &error));
  EXPECT_NE(error.message.find("\"\\x01\\x00z\""), std::string::npos)
      << error.message;
  ASSERT_FALSE(ParseScript(std::string(5000, '9') + " 0 0\n", &frames, &error));
  EXPECT_LT(error.message.size(), 200u) << error.message;
}

// The rows promise printf's "%.17g" and "%.9g"; the formatter must agree with
// printf on every kind of value, not only the start values.
TEST(ReplayRows, NumbersMatchPrintf) {
  const double doubles[] = {0.0,
                            -0.0,
                            1.0,
                            0.1,
                            -9700.0,
                            1.0 / 3.0,
                            123456789012345678.0,
                            1e16,
                            1e17,
                            1e-5,
                            0.0001,
                            1e300,
                            -2.2250738585072014e-308,
                            5e-324,
                            std::numeric_limits<double>::infinity(),
                            std::nan("")};
  const float floats[] = {-9700.0f, 0.1f, -123.456f, 1e-7f, 3.4e38f, -0.0f};
  for (double value : doubles) {
    Game game;
    game.throw_state.fruit_x = value;
    game.throw_state.aim_angle = -value;
    game.record.best_x = floats[0];
    char row[kReplayRowMax];
    const std::string text(row, FormatReplayRow(1, game, row));
    char expected[64];
    if (std::isnan(value)) {
      // Spelt as on Linux everywhere; MinGW's printf drops the minus sign.
      EXPECT_EQ(text.rfind("1\tReady\tnan\t", 0), 0u) << text;
      EXPECT_NE(text.find("\t-nan\t80\t"), std::string::npos) << text;
      continue;
    }
    std::snprintf(expected, sizeof expected, "1\tReady\t%.17g\t", value);
    EXPECT_EQ(text.rfind(expected, 0), 0u) << value << ": " << text;
    std::snprintf(expected, sizeof expected, "\t%.17g\t80\t", -value);
    EXPECT_NE(text.find(expected), std::string::npos) << value << ": " << text;
  }
  for (float value : floats) {
    Game game;
    game.record.best_x = value;
    game.input.left_press_frames = 2147483647;
    char row[kReplayRowMax];
    const std::string text(row, FormatReplayRow(99999, game, row));
    char expected[64];
    std::snprintf(expected, sizeof expected, "\t%.9g\t2147483647\n",
                  static_cast<double>(value));
    EXPECT_TRUE(text.ends_with(expected)) << value << ": " << text;
  }
}

TEST(ReplayRows, LongestRowFits) {
  Game game;
  ThrowState& state = game.throw_state;
  for (double* field :
       {&state.fruit_x, &state.fruit_y, &state.vel_x, &state.vel_y,
        &state.catch_rating, &state.catch_y, &state.arm_angle, &state.aim_angle,
        &state.camera_x, &state.camera_y, &state.landing_x}) {
    *field = -2.2250738585072014e-308;
  }
  state.power = state.windup_frames = -2147483647 - 1;
  state.crushed = 200;
  game.record.best_x = -1.17549435e-38f;
  game.input.left_press_frames = -2147483647 - 1;
  char row[kReplayRowMax + 1];
  row[kReplayRowMax] = '\x7f';
  const std::size_t length = FormatReplayRow(-2147483647 - 1, game, row);
  EXPECT_LE(length, kReplayRowMax);
  EXPECT_EQ(row[kReplayRowMax], '\x7f');
  const std::string text(row, length);
  EXPECT_NE(text.find("\t1\t-1.17549435e-38\t"), std::string::npos)
      << "crushed is printed as 0 or 1: " << text;
}

}  // namespace
