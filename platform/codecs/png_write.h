// Writes a 32-bit pixel block as an RGB PNG (shots of the back buffer).
#pragma once

#include <string>

#include "core/back_buffer.h"

// 8-bit RGB, alpha dropped. false when the file cannot be written: the reason
// goes to the log and, when error is given, to *error; no partial file stays.
bool WritePngFile(const char* path, const PixelTarget& pixels,
                  std::string* error = nullptr);
