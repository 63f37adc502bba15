// PNG decoding with libpng. Platform-internal.
#pragma once

#include <string>

#include "core/back_buffer.h"
#include "core/image_store.h"

// Reads the whole file, its pixels in the given order. false, with a reason
// in error, for anything that is not a readable picture within the size
// limit; missing_file (may be null) tells whether the file could not be
// opened at all.
bool DecodePngFile(const char* path, KitImage* out, std::string* error,
                   bool* missing_file, PixelOrder order = PixelOrder::kArgbWords);
