#include "texts.h"

#include <cmath>

#include "throw_numbers.h"

namespace {

// The high score is worked out in single precision, as the record is kept.
constexpr float kThrowXSingle = static_cast<float>(kThrowX);

void Add(TextLines& list, int x, int y, TextCall call, const char* text,
         double value = 0.0) {
  if (list.count < kMaxTextLines) list.lines[list.count++] = {x, y, call, text, value};
}

}  // namespace

Colour MakeTextColour() { return MakeColor(64, 64, 64); }

FontHandle MakeHudFont() {
  return CreateFontToHandle(nullptr, 30, 1, -1, -1, -1, 0, -1);
}

TextLines ListTexts(const ThrowState& state, const HighScoreRecord& record) {
  TextLines list;
  Phase p = state.phase;
  if (p == Phase::Falling || p == Phase::Holding) {
    Add(list, 360, 60, TextCall::Formatted, "左クリックでペローラをキャッチ！");
    Add(list, 340, 80, TextCall::Formatted, "（そのまま長押しでパワーが貯まるよ）");
    if (p == Phase::Holding) {
      if (state.catch_rating == kGoodRating) Add(list, 200, 250, TextCall::HudFont, "GOOD!");
      if (state.catch_rating == kBadRating) Add(list, 200, 250, TextCall::HudFont, "BAD");
    }
  } else if (p == Phase::WindingUp) {
    Add(list, 360, 60, TextCall::Formatted, "マウスで投げる角度を決めろ！");
  }
  if (p != Phase::Result) {
    Add(list, 10, 30, TextCall::Formatted, "score:%.2lfm",
        std::fabs(kThrowX - state.fruit_x));
  } else {
    if (state.crushed == 0) {
      Add(list, 200, 100, TextCall::Formatted, "Score:%.2lfm",
          std::fabs(kThrowX - state.landing_x));
    } else {
      Add(list, 200, 100, TextCall::Plain, "握りつぶしてしまった");
    }
    Add(list, 250, 150, TextCall::Plain, "ワンモアペローラ");
  }
  // The record is single precision, and so is the difference shown, with no
  // absolute value: a best_x right of the thrower shows a negative score.
  float high_score = kThrowXSingle - record.best_x;
  Add(list, 10, 10, TextCall::Formatted, "Highscore:%.2lfm",
      static_cast<double>(high_score));
  if (p == Phase::Ready) Add(list, 300, 200, TextCall::Plain, "レッツペローラ");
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
