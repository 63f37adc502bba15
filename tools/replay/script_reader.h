// The script reader alone: text in, frames or the first fault out. Pure, so
// that the board server reads submissions exactly as pelora-replay reads a
// script, without the kit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/script_line.h"

// The largest button mask: the five buttons the kit reports.
constexpr int kButtonMaskMax = 31;

struct ScriptError {
  std::size_t line = 0;  // from 1
  std::string message;
};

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

// One line as read (line_number from 1): without a byte-order mark at the
// very start, as some editors save, and without a trailing CR.
std::string_view CleanScriptLine(std::string_view line, std::size_t line_number);
// The comment lines before the first frame, each clean: where a recording
// keeps what it was made with (version, savedata.dat).
std::vector<std::string_view> ScriptHeaderComments(std::string_view text);
// One clean line: a frame added to frames, nothing for a blank or comment
// line, or false with the reason in error.
bool TakeScriptLine(std::string_view line, std::size_t line_number,
                    std::vector<ScriptFrame>* frames, ScriptError* error);
