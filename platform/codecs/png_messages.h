// libpng's error and warning handlers, shared by our PNG reader and writer.
// Platform-internal: only platform/*.cpp that already use libpng include it.
#pragma once

#include <png.h>

// Where the error handler leaves libpng's message before it jumps back to
// the setjmp; passed to libpng as its error pointer.
struct PngMessage {
  char text[200];
};

// Keeps the message in the PngMessage and leaves by png_longjmp.
[[noreturn]] void KeepPngError(png_structp png, png_const_charp message);
// Drops warnings (bad ancillary chunks and the like): they are of no use to
// the player and must not reach standard error.
void DropPngWarning(png_structp png, png_const_charp message);
