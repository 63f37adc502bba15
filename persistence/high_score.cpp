#include "high_score.h"

// TODO(high score)
void LoadHighScore(HighScoreRecord& record) { record = HighScoreRecord{}; }
void SaveHighScore(const HighScoreRecord&) {}
