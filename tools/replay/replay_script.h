// The replay script: one frame per line, `X Y BUTTONS[/B2[/B3]] [shot]`.
// ScriptFrame and FormatScriptLine, the one printer of a frame line that
// the recorder also writes with, come from core/script_line.h; the parser
// itself is in script_reader.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "headless.h"
#include "script_reader.h"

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
