// Writes a block of 0xFFRRGGBB words as an RGB PNG (shots of the back
// buffer, from the backends that keep it in that order).
#pragma once

#include <string>

#include "core/back_buffer.h"

// 8-bit RGB, alpha dropped. false when the file cannot be written: the reason
// goes to the log and, when error is given, to *error; no partial file stays.
bool WritePngFile(const char* path, const PixelTarget& pixels,
                  std::string* error = nullptr);
