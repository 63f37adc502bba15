/*
 * Checks which texts a frame shows, in what order, where and with what number, by comparing the
 * list made from a throw state and a high score record with a table of expected lines. That part
 * needs no running kit. The remaining tests start a headless kit in a scratch folder to check the
 * text colour and the hud font, and to draw a whole frame whose font for the rating word is
 * missing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "headless.h"
#include "kit_lifetime.h"
#include "test_support.h"
#include "texts.h"

namespace {

struct Line {
  int x, y;
  TextCall call;
  std::string text;
  // Compared only for formatted lines whose text holds a '%'; elsewhere the 0.0 is a mere filler.
  double value;
};

constexpr TextCall kFormatted = TextCall::Formatted;
constexpr TextCall kPlain = TextCall::Plain;
constexpr TextCall kHud = TextCall::HudFont;

// Goes through the formatted call although it has no '%', so its value is not checked.
const Line kCatch1{360, 60, kFormatted, "左クリックでペローラをキャッチ！", 0.0};
const Line kCatch2{340, 80, kFormatted, "（そのまま長押しでパワーが貯まるよ）", 0.0};
const Line kAim{360, 60, kFormatted, "マウスで投げる角度を決めろ！", 0.0};
const Line kOneMore{250, 150, kPlain, "ワンモアペローラ", 0.0};
// text is the format itself, not the finished string: number and format are checked apart, so no
// rounding to two decimals can hide a difference.
Line Running(double metres) { return {10, 30, kFormatted, "score:%.2lfm", metres}; }
Line High(double metres) { return {10, 10, kFormatted, "Highscore:%.2lfm", metres}; }

// The default fruit_x of 300 is the point distances are measured from, so it gives a running score
// of 0. The score is the absolute distance: -1234.5 gives 1534.5 and 450.25 gives 150.25.
ThrowState State(Phase phase, double fruit_x = 300.0) {
  ThrowState state;
  state.phase = phase;
  state.fruit_x = fruit_x;
  return state;
}

// The rating word hangs on exact values: 1.2 gives "GOOD!", 0.8 gives "BAD", and 1.0 or the next
// double above 1.2 gives no word.
ThrowState Caught(double rating) {
  ThrowState state = State(Phase::Holding);
  state.catch_rating = rating;
  return state;
}

// The final score is the distance of landing_x from 300, so 310.5 gives 10.5. When crushed is set,
// a plain text takes the place of the number.
ThrowState Landed(double landing_x, bool crushed) {
  ThrowState state = State(Phase::Result, landing_x);
  state.landing_x = landing_x;
  state.crushed = crushed ? 1 : 0;
  return state;
}

// The high score keeps its sign, unlike the running one: 300 minus a best_x of 450 is -150. The
// parameter is a float, so 0.1f reaches the record already rounded.
HighScoreRecord Best(float best_x) {
  HighScoreRecord record;
  record.best_x = best_x;
  return record;
}

TEST(Texts, LinesOfEachFrame) {
  struct Case {
    const char* name;
    ThrowState state;
    HighScoreRecord record;
    std::vector<Line> expected;
  } cases[] = {
      {"first start", State(Phase::Ready), {},
       {Running(0.0), High(10000.0), {300, 200, kPlain, "レッツペローラ", 0.0}}},
      {"falling", State(Phase::Falling), {},
       {kCatch1, kCatch2, Running(0.0), High(10000.0)}},
      {"holding, good catch", Caught(1.2), {},
       {kCatch1, kCatch2, {200, 250, kHud, "GOOD!", 0.0}, Running(0.0), High(10000.0)}},
      {"holding, bad catch", Caught(0.8), {},
       {kCatch1, kCatch2, {200, 250, kHud, "BAD", 0.0}, Running(0.0), High(10000.0)}},
      {"holding, plain catch", Caught(1.0), {},
       {kCatch1, kCatch2, Running(0.0), High(10000.0)}},
      {"holding, a hair off 1.2 is no rating", Caught(1.2000000000000002), {},
       {kCatch1, kCatch2, Running(0.0), High(10000.0)}},
      {"winding up", State(Phase::WindingUp), {},
       {kAim, Running(0.0), High(10000.0)}},
      {"flying left", State(Phase::Flying, -1234.5), Best(-1234.5f),
       {Running(1534.5), High(1534.5)}},
      {"flying right of the thrower", State(Phase::Flying, 450.25), {},
       {Running(150.25), High(10000.0)}},
      {"landed", Landed(-9700.125, false), {},
       {{200, 100, kFormatted, "Score:%.2lfm", 10000.125}, kOneMore, High(10000.0)}},
      {"landed right of the thrower", Landed(310.5, false), {},
       {{200, 100, kFormatted, "Score:%.2lfm", 10.5}, kOneMore, High(10000.0)}},
      {"crushed", Landed(300.0, true), {},
       {{200, 100, kPlain, "握りつぶしてしまった", 0.0}, kOneMore, High(10000.0)}},
      {"high score right of the thrower is negative", State(Phase::Ready), Best(450.0f),
       {Running(0.0), High(-150.0), {300, 200, kPlain, "レッツペローラ", 0.0}}},
      {"high score exactly halfway", State(Phase::Falling), Best(-9700.125f),
       {kCatch1, kCatch2, Running(0.0), High(10000.125)}},
      // In double precision this would be 299.89999999850988...
      {"high score rounded to single precision", State(Phase::WindingUp), Best(0.1f),
       {kAim, Running(0.0), High(299.899993896484375)}},
  };
  for (const Case& c : cases) {
    TextLines list = ListTexts(c.state, c.record);
    // Has to stop the test on a mismatch, because the loop below indexes expected by the list's
    // own count.
    ASSERT_EQ(list.count, static_cast<int>(c.expected.size())) << c.name;
    for (int i = 0; i < list.count; ++i) {
      const TextLine& got = list.lines[i];
      const Line& want = c.expected[static_cast<size_t>(i)];
      SCOPED_TRACE(std::string(c.name) + ", line " + std::to_string(i));
      EXPECT_EQ(got.x, want.x);
      EXPECT_EQ(got.y, want.y);
      EXPECT_EQ(got.call, want.call);
      // Wrapped in std::string so that the characters are compared and not the pointers.
      EXPECT_EQ(std::string(got.text), want.text);
      // Looks for the whole text as one piece. A text missing from TextCharacters would not be
      // covered by the character list given to SetTextCharacters when a face is chosen.
      EXPECT_NE(TextCharacters().find(got.text), std::string::npos)
          << "a text the kit was not told of";
      if (want.call == kFormatted && want.text.find('%') != std::string::npos) {
        // Exact equality is meant: the table holds the very double expected, including the one
        // that comes from single precision.
        EXPECT_EQ(got.value, want.value);
      }
    }
  }
}

TEST(Texts, ColourAndHudFont) {
  ScratchDir dir;
  HeadlessSetScript({}, "");
  ASSERT_EQ(StartKit(), 0);
  EXPECT_EQ(MakeTextColour(), 0xFF404040u);
  FontHandle hud = MakeHudFont();
  EXPECT_GE(hud, 0);
  // Drawing with the handle shows that it names a usable font, not just a number that is not
  // negative.
  EXPECT_EQ(DrawTextWithFont(0, 0, "GOOD!", MakeTextColour(), hud, 0, 0), 0);
  EndKit();
}

// Without hud_font the rating word is missing and the rest of the frame is
// drawn as usual.
TEST(Texts, NoHudFontLeavesOutOnlyTheRating) {
  ScratchDir dir;
  HeadlessSetScript({}, "");
  ASSERT_EQ(StartKit(), 0);
  SceneAssets assets;
  assets.text_colour = MakeTextColour();
  assets.hud_font = -1;
  PixelTarget buffer = KitBackBuffer();
  std::fill(buffer.pixels, buffer.pixels + buffer.width * buffer.height, 0xFFFFFFFFu);
  // A rating of 1.2 is chosen because its frame lists "GOOD!"; with 1.0 the test would pass
  // without proving anything.
  DrawTexts(Caught(1.2), HighScoreRecord{}, assets);
  int rating_pixels = 0;
  int other_pixels = 0;
  for (int y = 0; y < buffer.height; ++y) {
    for (int x = 0; x < buffer.width; ++x) {
      if (buffer.pixels[y * buffer.stride + x] == 0xFFFFFFFFu) continue;
      // A margin around the word's place at (200, 250) in the hud font. The other lines of this
      // frame start at y 80 or above, so their ink counts as other_pixels.
      bool in_rating = x >= 195 && x < 400 && y >= 240 && y < 290;
      (in_rating ? rating_pixels : other_pixels)++;
    }
  }
  EXPECT_EQ(rating_pixels, 0);
  // Guards against passing on an empty frame: the missing font must not stop the other lines.
  EXPECT_GT(other_pixels, 0);
  EndKit();
}

}  // namespace
