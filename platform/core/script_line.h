// One frame of a mouse script, the line pelora-replay reads and the
// recorder writes: `X Y BUTTONS[/B2[/B3]] [shot]`. Platform-internal; tools
// and tests see it through headless.h and replay_script.h.
#pragma once

#include <cstddef>

// The game reads the buttons three times a frame: once for a left press,
// and twice more for a release while holding.
constexpr int kMaxButtonReadings = 3;

// The later readings come last, so that {x, y, buttons, shot} still means
// what it did before they were added.
struct ScriptFrame {
  int x = 0;
  int y = 0;
  int buttons = 0;  // what the frame's first ReadMouseButtons returns
  bool shot = false;  // write the presented back buffer as a PNG
  // The second and third readings where they differ: past the last one
  // given, the last repeats. Never ends in a repeat (SetButtonReadings), so
  // frames that read alike compare equal.
  int later_buttons[kMaxButtonReadings - 1] = {};
  int later_count = 0;

  friend bool operator==(const ScriptFrame&, const ScriptFrame&) = default;
};

// Reading number index (from 0) of the frame: past the last one given, the
// last one given.
int ScriptFrameReading(const ScriptFrame& frame, int index);
// Stores count readings (1 to kMaxButtonReadings), dropping trailing repeats.
void SetButtonReadings(ScriptFrame& frame, const int* readings, int count);

// Room for any line, newline included, whatever the ints hold.
constexpr std::size_t kScriptLineMax = 80;
// Writes the frame as one script line, newline included, into line
// (kScriptLineMax bytes) and returns its length. Readings that are all equal
// give today's `X Y BUTTONS` form.
std::size_t FormatScriptLine(const ScriptFrame& frame, char* line);
