// Writes a 32-bit pixel block as an RGB PNG (shots of the back buffer).
#pragma once

#include "back_buffer.h"

bool WritePngFile(const char* path, const PixelTarget& pixels);
