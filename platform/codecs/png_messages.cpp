/*
 * Hands libpng's errors to the setjmp caller as text, cut to 199 characters; warnings vanish.
 */
#include "codecs/png_messages.h"

#include <cstdio>

void KeepPngError(png_structp png, png_const_charp message) {
  auto* kept = static_cast<PngMessage*>(png_get_error_ptr(png));
  std::snprintf(kept->text, sizeof kept->text, "%s", message);
  png_longjmp(png, 1);
}

void DropPngWarning(png_structp, png_const_charp) {}
