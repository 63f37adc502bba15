/*
 * Packs colour channels into one opaque 32-bit value, alpha in the top byte.
 */
#include "kit_text.h"

#include "internal/text_render.h"

// Each channel keeps only its low 8 bits, so 256 wraps to 0. MakeColor(255, 128, 0) gives
// 0xFFFF8000.
Colour MakeColor(int red, int green, int blue) {
  return 0xFF000000u | (static_cast<Colour>(red & 0xFF) << 16) |
         (static_cast<Colour>(green & 0xFF) << 8) |
         static_cast<Colour>(blue & 0xFF);
}

bool KitFontsStart() { return false; }
void KitFontsEnd() {}

FontHandle CreateFontToHandle(const char*, int, int, int, int, int, int,
                              FontHandle) {
  return -1;
}
int DrawTextPlain(int, int, const char*, Colour, Colour) { return -1; }
int DrawTextFormatted(int, int, Colour, const char*, ...) { return -1; }
int DrawTextWithFont(int, int, const char*, Colour, FontHandle, Colour, int) {
  return -1;
}
