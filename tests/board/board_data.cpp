/*
 * Reads the recorded game and cuts single throws out of it. The chain runs from ReadRecordedGame
 * through RecordedFrames and ThrowFrames to ThrowScript, which turns a slice back into script
 * text. Nothing is cached, so each call reads and parses the file again.
 */
#include "board_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

std::vector<RecordedThrow> RecordedThrows() {
  return {{4, 197, "480.00"}, {304, 431, "0.00"}, {438, 790, "17988.80"}};
}

std::string BuiltPath(const char* variable, const char* built) {
  const char* path = std::getenv(variable);
  return path != nullptr && *path != '\0' ? path : built;
}

std::string ReadRecordedGame() {
  std::ifstream in(BuiltPath("PELORA_BOARD_TEST_DATA", PELORA_SOURCE_DIR "/tests/data") +
                       "/recorded_game.script",
                   std::ios::binary);
  EXPECT_TRUE(in) << "cannot read the recorded game";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<ScriptFrame> RecordedFrames() {
  std::vector<ScriptFrame> frames;
  ScriptError error;
  EXPECT_TRUE(ParseScript(ReadRecordedGame(), &frames, &error)) << error.message;
  return frames;
}

std::vector<ScriptFrame> ThrowFrames(const RecordedThrow& t) {
  const std::vector<ScriptFrame> frames = RecordedFrames();
  if (t.last > frames.size()) {
    ADD_FAILURE() << "the recorded game is shorter than frame " << t.last;
    return {};
  }
  // first and last count from 1 and both belong to the throw. For 4 to 197 the range runs from
  // index 3 up to, not including, index 197: 194 frames.
  return {frames.begin() + static_cast<std::ptrdiff_t>(t.first - 1),
          frames.begin() + static_cast<std::ptrdiff_t>(t.last)};
}

std::string ThrowScript(const RecordedThrow& t) { return FormatScript(ThrowFrames(t)); }

std::string RepeatLine(const std::string& line, std::size_t count) {
  std::string text;
  text.reserve(line.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += line;
  return text;
}
