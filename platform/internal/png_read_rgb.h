// Reads a PNG back as opaque pixels, so that tests can check the shots the
// kit writes. Platform-internal; the game's pictures go through png_decode.h.
#pragma once

#include <string>

#include "image_store.h"

// Any PNG as 0xFFRRGGBB pixels, alpha dropped (has_alpha false).
// false with a reason in error when the file is not a readable PNG.
bool ReadPngRgb(const char* path, KitImage* out, std::string* error);
