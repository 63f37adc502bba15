// The best throw, kept across runs in savedata.dat (12 bytes: three
// little-endian binary32 values).
#pragma once

#include "high_score_record.h"

// Start values, then as many leading bytes as savedata.dat holds (up to 12);
// a best_x that is not a finite number is taken as the start value (logged).
// Also removes the new files of saves that were cut short (logged).
void LoadHighScore(HighScoreRecord& record);
// Replaces savedata.dat with the record; on failure leaves the file as it was.
void SaveHighScore(const HighScoreRecord& record);
// The 12 bytes LoadHighScore would read now: the start values under as many
// leading bytes as savedata.dat holds. false when there is no savedata.dat.
bool ReadHighScoreBytes(unsigned char (&bytes)[12]);
