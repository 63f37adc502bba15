/*
 * Reports failure for every picture, whatever the path or target.
 */
#include "internal/png_write.h"

bool WritePngFile(const char*, const PixelTarget&) { return false; }
