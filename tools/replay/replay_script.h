// The replay script: one frame per line, `X Y BUTTONS [shot]`.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "headless.h"

struct ScriptError {
  std::size_t line = 0;  // from 1
  std::string message;
};

// Reads the whole script from path, or from standard input for "-".
// false with the system's reason in error when it cannot be read.
bool ReadScriptText(const char* path, std::string* text, std::string* error);

// Checks and converts a whole script: decimal 32-bit integers and an
// optional word "shot", separated by spaces or tabs; a trailing CR is
// ignored. Blank lines and lines whose first word starts with # are no
// frames. false with the first malformed line in error.
bool ParseScript(std::string_view text, std::vector<ScriptFrame>* frames,
                 ScriptError* error);
