// The on-screen texts of each phase.
#pragma once

#include <string>

#include "throw_state.h"
#include "high_score_record.h"
#include "scene_assets.h"

// Which kit operation draws a line, and so in which font.
enum class TextCall {
  Formatted,  // DrawTextFormatted, default font, text is a format of value
  Plain,      // DrawTextPlain, default font
  HudFont,    // DrawTextWithFont with hud_font
};

struct TextLine {
  int x = 0;               // top-left of the first character cell, pixels
  int y = 0;
  TextCall call = TextCall::Formatted;
  const char* text = "";   // UTF-8
  double value = 0.0;      // the one number a format takes, metres
};

constexpr int kMaxTextLines = 5;

struct TextLines {
  TextLine lines[kMaxTextLines];
  int count = 0;
};

// Every text the frames can show, run together: the characters the kit's
// fonts must have (SetTextCharacters, before the kit starts).
std::string TextCharacters();
Colour MakeTextColour();    // the one dark grey of every text
FontHandle MakeHudFont();   // 30 px, for the catch rating
// The lines of a frame, in drawing order, for the phase after its step.
TextLines ListTexts(const ThrowState& state, const HighScoreRecord& record);
void DrawTexts(const ThrowState& state, const HighScoreRecord& record,
               const SceneAssets& assets);
