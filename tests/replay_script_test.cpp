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
#include "test_support.h"

namespace {

// Exercises the script parser, the script printer and the row formatter in-process, without
// running a game. Script text becomes ScriptFrame values through ParseOk or ParseScript; the tests
// compare those field by field, expand them into button readings, or print them and parse the
// print again. ReadScript, the one function here that takes a file, is measured against
// ParseScript on the same text. The row tests fill a Game by hand and hold its printed columns
// against snprintf.
void ExpectFrame(const ScriptFrame& frame, int x, int y, int buttons, bool shot,
                 const char* label) {
  EXPECT_EQ(frame.x, x) << label;
  EXPECT_EQ(frame.y, y) << label;
  EXPECT_EQ(frame.buttons, buttons) << label;
  EXPECT_EQ(frame.shot, shot) << label;
}

// A script read from a file in chunks gives what the whole text gives:
// the same frames, or the same first malformed line; and the header's
// savedata.dat line for --save-from-header.
TEST(ReplayScript, ReadingAFileInChunksGivesWhatTheWholeTextGives) {
  // Being 4464 bytes more than 65536, this run cannot fit in one chunk, so a line that holds it
  // must be pieced together.
  const std::string over_a_chunk(70000, ' ');  // the reader takes 64 KiB at a time
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string text;
    std::string savedata_line;
  };
  // The padding sets where the chunk ends. After 65530 newlines the first 64 KiB stop just before
  // "1/0 shot"; after 65534 they stop behind "1 ", and the rest, "2 3 4", would pass as a good
  // frame if the start were lost. With 70000 blank lines the bad line is number 70002, so line
  // counting must run on across chunks.
  const Case cases[] = {
      {"a frame across the chunk's end", std::string(65530, '\n') + "12 34 1/0 shot\n5 6 7", ""},
      {"a long comment, then frames", "#" + over_a_chunk + "\n1 2 3\r\n4 5 6", ""},
      {"a long frame line", "1 2 3" + over_a_chunk + "shot\n", ""},
      {"malformed past the first chunk", std::string(70000, '\n') + "1 2 3\n1 2 x\n", ""},
      {"malformed across the chunk's end", std::string(65534, '\n') + "1 2 3 4\n", ""},
      {"no final newline", "1 2 3", ""},
      {"the header", bom + "# version: 1\n# savedata.dat: none\r\n\n1 2 3\n",
       "# savedata.dat: none\n"},
      {"only the first one", "# savedata.dat: 00\n# savedata.dat: none\n1 2 3\n",
       "# savedata.dat: 00\n"},
      {"none before the first frame", "1 2 3\n# savedata.dat: none\n", ""},
      {"not at the start of its line", " # savedata.dat: none\n1 2 3\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFileBytes("script.txt", c.text);
    std::vector<ScriptFrame> expected;
    ScriptError expected_error;
    const bool parsed = ParseScript(c.text, &expected, &expected_error);
    std::vector<ScriptFrame> frames;
    // Starts non-empty so that a case expecting no line fails if ReadScript leaves the caller's
    // old text in place.
    std::string savedata_line = "stale";
    ScriptError error;
    std::string read_error;
    const ScriptRead read = ReadScript("script.txt", &frames, &savedata_line, &error, &read_error);
    EXPECT_EQ(read, parsed ? ScriptRead::kOk : ScriptRead::kMalformed) << read_error;
    if (parsed) {
      EXPECT_EQ(frames, expected);
      EXPECT_FALSE(frames.empty());
      EXPECT_EQ(savedata_line, c.savedata_line);
    } else {
      EXPECT_EQ(error.line, expected_error.line);
      EXPECT_EQ(error.message, expected_error.message);
    }
  }
  std::vector<ScriptFrame> frames;
  std::string savedata_line;
  ScriptError error;
  std::string read_error;
  EXPECT_EQ(ReadScript("no such script", &frames, &savedata_line, &error, &read_error),
            ScriptRead::kUnreadable);
  EXPECT_FALSE(read_error.empty());
}

// Numbers may carry a sign or leading zeros, tabs and spaces may stand between and around the
// words, and one CR may precede the newline. X and Y reach both ends of int, BUTTONS goes up to
// 31, all five button bits set.
TEST(ReplayScript, ReadsEveryFormOfAFrameLine) {
  const std::vector<ScriptFrame> frames = ParseOk(
      "0 0 0\n"
      "+5 -7 +1\n"
      "\t 12\t\t-3   2  shot  \n"
      "2147483647 -2147483648 7\r\n"
      "007 -00 4 shot\r\n"
      "640 480 31");  // last line without a newline
  ASSERT_EQ(frames.size(), 6u);
  ExpectFrame(frames[0], 0, 0, 0, false, "zeros");
  ExpectFrame(frames[1], 5, -7, 1, false, "signs");
  ExpectFrame(frames[2], 12, -3, 2, true, "tabs and spaces");
  ExpectFrame(frames[3], 2147483647, -2147483648, 7, false, "int limits, CR");
  ExpectFrame(frames[4], 7, 0, 4, true, "leading zeros, shot before CR");
  ExpectFrame(frames[5], 640, 480, 31, false, "no final newline");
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
      {"commas", "1,2,0\n", 1, "X is not a decimal integer"},
      {"one stray word", "foo\n", 1, "X is not a decimal integer: \"foo\""},
      {"one field", "5\n", 1, "Y"},
      {"two fields", "1 2\n", 1, "BUTTONS"},
      {"fifth word", "1 2 0 shot shot\n", 1, "shot"},
      {"four numbers", "1 2 0 0\n", 1, "shot"},
      {"wrong case", "1 2 0 Shot\n", 1, "Shot"},
      {"shots", "1 2 0 shots\n", 1, "shots"},
      {"X above int", "2147483648 0 0\n", 1, "range"},
      {"Y below int", "0 -2147483649 0\n", 1, "range"},
      {"BUTTONS far above", "0 0 99999999999999999999\n", 1, "range"},
      {"BUTTONS negative", "0 0 -1\n", 1, "BUTTONS is out of range 0 to 31"},
      {"BUTTONS past five buttons", "0 0 32\n", 1, "BUTTONS is out of range"},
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
  // The length is passed because a string built from the bare literal would end at the zero byte,
  // and z would never reach the parser.
  ASSERT_FALSE(ParseScript(std::string("1 2 \x01\x00z\n", 9), &frames, &error));
  EXPECT_NE(error.message.find("\"\\x01\\x00z\""), std::string::npos)
      << error.message;
  // A 5000-digit X is out of range; the bound of 200 bytes shows that the message does not quote
  // the word in full.
  ASSERT_FALSE(ParseScript(std::string(5000, '9') + " 0 0\n", &frames, &error));
  EXPECT_LT(error.message.size(), 200u) << error.message;
}

// The rows promise printf's "%.17g" and "%.9g"; the formatter must agree with
// printf on every kind of value, not only the start values.
TEST(ReplayRows, NumbersMatchPrintf) {
  // Several values sit where %.17g changes its form: it writes an exponent below 1e-4 and from
  // 1e17 up, so 0.0001 and 1e16 print as plain digits while 1e-5 and 1e17 do not. The tiny ones
  // are the smallest normal magnitude and the smallest subnormal.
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
    // The 80 is the start value of windup_frames, the column after aim_angle, and ties the match
    // to the right place in the row.
    std::snprintf(expected, sizeof expected, "\t%.17g\t80\t", -value);
    EXPECT_NE(text.find(expected), std::string::npos) << value << ": " << text;
  }
  for (float value : floats) {
    Game game;
    game.record.best_x = value;
    // The largest int fills the last column, so ends_with below checks best_x, the column before
    // it, together with the closing newline.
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
  // This negative number takes 24 characters, the most %.17g needs for a finite double: sign, 17
  // digits, point, and a three-digit exponent with its e and sign. The int columns get their
  // 11-character minimum in the same way.
  for (double* field :
       {&state.fruit_x, &state.fruit_y, &state.vel_x, &state.vel_y,
        &state.catch_rating, &state.catch_y, &state.arm_angle, &state.aim_angle,
        &state.camera_x, &state.camera_y, &state.landing_x}) {
    *field = -2.2250738585072014e-308;
  }
  state.power = state.windup_frames = -2147483647 - 1;
  // Neither 0 nor 1, so that a formatter printing the stored number would give itself away.
  state.crushed = 200;
  game.record.best_x = -1.17549435e-38f;
  game.input.left_press_frames = -2147483647 - 1;
  // The extra byte lies just behind the space the formatter may use. It is set beforehand and must
  // still hold 0x7f afterwards, which can show an overrun that the returned length alone would
  // not.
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

namespace {

// A frame's button readings as the headless kit hands them out, one past
// the last one a line can give.
std::vector<int> Readings(const ScriptFrame& frame) {
  std::vector<int> readings;
  // The loop takes one reading more than the limit of three, to show that the last value given
  // goes on repeating.
  for (int i = 0; i <= kMaxButtonReadings; ++i) {
    readings.push_back(ScriptFrameReading(frame, i));
  }
  return readings;
}

TEST(ReplayScript, ReadingListsAndTheirPrintedForm) {
  struct Case {
    const char* line;
    std::vector<int> readings;  // first to fourth ReadMouseButtons
    bool shot;
    const char* printed;  // the one form the recorder writes
  };
  // A reading that is not given repeats the one before it, so "1/0" reads 1, 0, 0, 0. Printing
  // drops a tail only where it repeats: "1/1/1" becomes "1", but "5/5/0" must keep its second 5,
  // since "5/0" would read 0 already the second time.
  const Case cases[] = {
      {"1 2 3", {3, 3, 3, 3}, false, "1 2 3\n"},
      {"1 2 1/0", {1, 0, 0, 0}, false, "1 2 1/0\n"},
      {"1 2 1/0/1", {1, 0, 1, 1}, false, "1 2 1/0/1\n"},
      {"1 2 0/0/1 shot", {0, 0, 1, 1}, true, "1 2 0/0/1 shot\n"},
      {"-5 +7 +1/-0/31", {1, 0, 31, 31}, false, "-5 7 1/0/31\n"},
      {"1 2 1/1/1", {1, 1, 1, 1}, false, "1 2 1\n"},
      {"1 2 1/0/0", {1, 0, 0, 0}, false, "1 2 1/0\n"},
      {"1 2 5/5/0", {5, 5, 0, 0}, false, "1 2 5/5/0\n"},
      {"1 2 0 # caught here", {0, 0, 0, 0}, false, "1 2 0\n"},
      {"1 2 4 shot\t#landing", {4, 4, 4, 4}, true, "1 2 4 shot\n"},
      {"\xEF\xBB\xBF" "1 2 2/0", {2, 0, 0, 0}, false, "1 2 2/0\n"},
  };
  for (const Case& c : cases) {
    const std::vector<ScriptFrame> frames = ParseOk(c.line);
    ASSERT_EQ(frames.size(), 1u) << c.line;
    EXPECT_EQ(Readings(frames[0]), c.readings) << c.line;
    EXPECT_EQ(frames[0].shot, c.shot) << c.line;
    char printed[kScriptLineMax];
    EXPECT_EQ(std::string(printed, FormatScriptLine(frames[0], printed)),
              c.printed)
        << c.line;
    // The short form must parse to equal frames, so "1 2 1/1/1" and "1 2 1" compare equal.
    EXPECT_EQ(ParseOk(c.printed), frames) << c.line;
  }
}

TEST(ReplayScript, MalformedReadingListsNameTheLineAndTheReading) {
  struct Case {
    const char* text;
    std::size_t line;
    const char* in_message;
  };
  const Case cases[] = {
      {"1 2 1/\n", 1, "B2 is not a decimal integer"},
      {"1 2 /1\n", 1, "BUTTONS is not a decimal integer"},
      {"1 2 1//0\n", 1, "B2 is not a decimal integer"},
      {"1 2 1/0/x\n", 1, "B3 is not a decimal integer"},
      {"0 0 0\n1 2 1/0/1/0\n", 2, "more than 3 button readings"},
      {"1 2 1/32\n", 1, "B2 is out of range 0 to 31"},
      {"1 2 0/-1\n", 1, "B2 is out of range 0 to 31"},
      {"1 2 1/99999999999\n", 1, "B2 is out of range"},
      {"1 2 1 / 0\n", 1, "found \"/\" (button readings are joined"},
      {"1 2 1,0\n", 1, "BUTTONS is not a decimal integer"},
      {"1 2 0 shot#x\n", 1, "shot#x"},
      {"1 2 # no buttons\n", 1, "missing BUTTONS"},
      {"0 0 0\n\xEF\xBB\xBF" "1 2 0\n", 2, "X is not a decimal integer"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptFrame> frames;
    ScriptError error;
    EXPECT_FALSE(ParseScript(c.text, &frames, &error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_NE(error.message.find(c.in_message), std::string::npos)
        << c.text << ": " << error.message;
  }
}

TEST(ReplayScript, PrintedScriptReadsBackToTheSameFrames) {
  const std::vector<ScriptFrame> frames = ParseOk(
      "\xEF\xBB\xBF# header\n"
      "0 0 0\n"
      "2147483647 -2147483648 31/0/31 shot\n"
      "\n"
      "7 8 1/1/0 # a release seen by the third reading\r\n"
      "9 9 16/16/16\n");
  ASSERT_EQ(frames.size(), 4u);
  const std::string printed = FormatScript(frames);
  // Comments, blank lines and the byte order mark are gone after printing, and 16/16/16 shrinks to
  // 16. The text is therefore not the input again, but the frames read from it are.
  EXPECT_EQ(printed,
            "0 0 0\n"
            "2147483647 -2147483648 31/0/31 shot\n"
            "7 8 1/1/0\n"
            "9 9 16\n");
  EXPECT_EQ(ParseOk(printed), frames);
  EXPECT_EQ(FormatScript({}), "");
}

}  // namespace
