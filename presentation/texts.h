// The on-screen texts of each phase.
#pragma once

#include "throw_state.h"
#include "high_score.h"
#include "scene_assets.h"

Colour MakeTextColour();    // the one dark grey of every text
FontHandle MakeHudFont();   // 30 px, for the catch rating
void DrawTexts(const ThrowState& state, const HighScoreRecord& record,
               const SceneAssets& assets);
