// The throws of tests/data/recorded_game.script, each cut out as the page
// sends one: from the press that let the fruit fall to the landing frame.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "script_reader.h"

struct RecordedThrow {
  std::size_t first = 0;  // frames of the recorded game, from 1
  std::size_t last = 0;   // the landing frame
  const char* distance = "";
};

// Its landing throws: a short one, one that lands on the thrower (0.00 m),
// the long one. Its crushed throw is no landing.
std::vector<RecordedThrow> RecordedThrows();
std::string ReadRecordedGame();
// The file the build put at built, or the copy the variable names: a run as
// another user may need copies it can reach.
std::string BuiltPath(const char* variable, const char* built);
std::vector<ScriptFrame> RecordedFrames();
std::vector<ScriptFrame> ThrowFrames(const RecordedThrow& t);
std::string ThrowScript(const RecordedThrow& t);
std::string RepeatLine(const std::string& line, std::size_t count);
