#include "texts.h"

// TODO(texts)
Colour MakeTextColour() { return MakeColor(64, 64, 64); }
FontHandle MakeHudFont() { return -1; }
void DrawTexts(const ThrowState&, const HighScoreRecord&, const SceneAssets&) {}
