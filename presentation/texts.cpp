#include "texts.h"

#include <cmath>

#include "throw_numbers.h"

namespace {

// The high score is worked out in single precision, as the record is kept.
constexpr float kThrowXSingle = static_cast<float>(kThrowX);

// Every text the game shows. ListTexts takes them from here, and the kit is
// handed all of them (TextCharacters), so a text added here has its
// characters checked against the chosen face too.
enum Text : int {
  kCatchPrompt,
  kChargeHint,
  kAimPrompt,
  kGood,
  kBad,
  kRunningScore,
  kFinalScore,
  kCrushed,
  kOneMore,
  kHighScore,
  kLetsGo,
  kTextCount
};
constexpr const char* kTexts[kTextCount] = {
    "左クリックでペローラをキャッチ！",
    "（そのまま長押しでパワーが貯まるよ）",
    "マウスで投げる角度を決めろ！",
    "GOOD!",
    "BAD",
    "score:%.2lfm",
    "Score:%.2lfm",
    "握りつぶしてしまった",
    "ワンモアペローラ",
    "Highscore:%.2lfm",
    "レッツペローラ",
};

void Add(TextLines& list, int x, int y, TextCall call, Text text,
         double value = 0.0) {
  if (list.count < kMaxTextLines) {
    list.lines[list.count++] = {x, y, call, kTexts[text], value};
  }
}

}  // namespace

std::string TextCharacters() {
  std::string all;
  for (const char* text : kTexts) all += text;
  return all;
}

Colour MakeTextColour() { return MakeColor(64, 64, 64); }

FontHandle MakeHudFont() {
  return CreateFontToHandle(nullptr, 30, 1, -1, -1, -1, 0, -1);
}

TextLines ListTexts(const ThrowState& state, const HighScoreRecord& record) {
  TextLines list;
  Phase p = state.phase;
  if (p == Phase::Falling || p == Phase::Holding) {
    Add(list, 360, 60, TextCall::Formatted, kCatchPrompt);
    Add(list, 340, 80, TextCall::Formatted, kChargeHint);
    if (p == Phase::Holding) {
      if (state.catch_rating == kGoodRating) Add(list, 200, 250, TextCall::HudFont, kGood);
      if (state.catch_rating == kBadRating) Add(list, 200, 250, TextCall::HudFont, kBad);
    }
  } else if (p == Phase::WindingUp) {
    Add(list, 360, 60, TextCall::Formatted, kAimPrompt);
  }
  if (p != Phase::Result) {
    Add(list, 10, 30, TextCall::Formatted, kRunningScore,
        std::fabs(kThrowX - state.fruit_x));
  } else {
    if (state.crushed == 0) {
      Add(list, 200, 100, TextCall::Formatted, kFinalScore,
          std::fabs(kThrowX - state.landing_x));
    } else {
      Add(list, 200, 100, TextCall::Plain, kCrushed);
    }
    Add(list, 250, 150, TextCall::Plain, kOneMore);
  }
  // The record is single precision, and so is the difference shown, with no
  // absolute value: a best_x right of the thrower shows a negative score.
  float high_score = kThrowXSingle - record.best_x;
  Add(list, 10, 10, TextCall::Formatted, kHighScore,
      static_cast<double>(high_score));
  if (p == Phase::Ready) Add(list, 300, 200, TextCall::Plain, kLetsGo);
  return list;
}

void DrawTexts(const ThrowState& state, const HighScoreRecord& record,
               const SceneAssets& assets) {
  TextLines list = ListTexts(state, record);
  for (int i = 0; i < list.count; ++i) {
    const TextLine& line = list.lines[i];
    switch (line.call) {
      case TextCall::Formatted:
        // Lines without a conversion simply leave the value unread.
        DrawTextFormatted(line.x, line.y, assets.text_colour, line.text, line.value);
        break;
      case TextCall::Plain:
        DrawTextPlain(line.x, line.y, line.text, assets.text_colour, 0);
        break;
      case TextCall::HudFont:
        DrawTextWithFont(line.x, line.y, line.text, assets.text_colour,
                         assets.hud_font, 0, 0);
        break;
    }
  }
}
