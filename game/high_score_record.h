// The best throw: what the rules raise during a flight and the frame saves
// at its landing (persistence/high_score.h keeps it in savedata.dat as 12
// bytes: three little-endian binary32 values).
#pragma once

struct HighScoreRecord {
  float reserved_first = -9700.0f;  // carried unchanged, file to file
  float best_x = -9700.0f;          // smallest fruit_x reached in any flight
  float reserved_last = -9700.0f;   // carried unchanged, file to file
};
