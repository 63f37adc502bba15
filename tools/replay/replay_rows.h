// The replay's standard output: a header, then one tab-separated row of the
// game's state per frame.
#pragma once

#include <cstddef>
#include <cstdio>

#include "game.h"

// Room for any row, newline included: 11 doubles of at most 24 characters,
// a float, five ints, a phase name under 32 characters and 17 tabs.
constexpr std::size_t kReplayRowMax = 512;

// The header line, newline included.
extern const char kReplayHeader[];

// Formats the row of frame number frame into row (kReplayRowMax bytes) and
// returns its length. Doubles as "%.17g", best_x as "%.9g", ints in decimal.
std::size_t FormatReplayRow(int frame, const Game& game, char* row);
void WriteReplayHeader(std::FILE* out);
void WriteReplayRow(std::FILE* out, int frame, const Game& game);
