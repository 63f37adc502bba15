// The replay script: one frame per line, `X Y BUTTONS[/B2[/B3]] [shot]`.
// ScriptFrame and FormatScriptLine, the one printer of a frame line that
// the recorder also writes with, come from core/script_line.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/script_line.h"
#include "headless.h"

// The largest button mask: the five buttons the kit reports.
constexpr int kButtonMaskMax = 31;

struct ScriptError {
  std::size_t line = 0;  // from 1
  std::string message;
};

enum class ScriptRead {
  kOk,
  kMalformed,   // error names the first malformed line
  kUnreadable,  // read_error holds the system's reason
};

// Reads and checks the script at path, or standard input for "-", line by
// line as ParseScript does, keeping only the frames: the memory it takes
// follows the frames, never the blank or comment lines. savedata_line gets
// the first line before the first frame that starts "# savedata.dat: "
// (newline included), or stays empty.
ScriptRead ReadScript(const char* path, std::vector<ScriptFrame>* frames,
                      std::string* savedata_line, ScriptError* error,
                      std::string* read_error);

// Checks and converts a whole script: decimal 32-bit integers X and Y, one
// to three button readings 0 to 31 joined by /, and an optional word
// "shot", separated by spaces or tabs; a trailing CR is ignored, and so is a
// byte-order mark at the start. Blank lines and lines whose first word
// starts with # are no frames; on a frame line, a word that starts with #
// begins a comment. false with the first malformed line in error.
bool ParseScript(std::string_view text, std::vector<ScriptFrame>* frames,
                 ScriptError* error);

// The frames as a script that ParseScript reads back to the same frames.
std::string FormatScript(const std::vector<ScriptFrame>& frames);
