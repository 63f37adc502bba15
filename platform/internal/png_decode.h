// PNG decoding with libpng. Platform-internal.
#pragma once

#include <string>

#include "image_store.h"

// Reads the whole file. false (with a reason in error, and missing_file set
// when it could not be opened) for anything that is not a readable picture
// within the size limit.
bool DecodePngFile(const char* path, KitImage* out, std::string* error,
                   bool* missing_file);
