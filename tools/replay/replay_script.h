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

// Reads the whole script from path, or from standard input for "-".
// false with the system's reason in error when it cannot be read.
bool ReadScriptText(const char* path, std::string* text, std::string* error);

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
