/*
 * Turns text calls into drawing on the current back buffer. The calls with the default font and
 * the one with a chosen font all end in DrawOnBackBuffer, which fetches the target anew each time
 * and gives -1 when it has no pixels. KitFontsStart makes the default font that the calls without
 * a handle rely on, so it has to come first.
 */
#include "kit_text.h"

#include <cstdarg>

#include "core/back_buffer.h"
#include "core/kit_core.h"
#include "core/number_format.h"
#include "codecs/text_render.h"
#include "kit_log.h"

namespace {
constexpr int kFormatBufferSize = 2048;
constexpr int kDefaultSize = 16;
constexpr int kDefaultThickness = 6;

int DrawOnBackBuffer(int x, int y, const char* text, Colour colour,
                     FontHandle font) {
  PixelTarget target = KitBackBuffer();
  if (target.pixels == nullptr) return -1;
  return KitDrawText(target, font, x, y, text, colour);
}
}  // namespace

bool KitFontsStart() {
  return KitFontLibraryStart() &&
         KitMakeDefaultFont(kDefaultSize, kDefaultThickness * 100);
}

void KitFontsEnd() { KitFontLibraryEnd(); }

int SetTextCharacters(const char* text) {
  KitCurrentSettings().text_characters = text == nullptr ? "" : text;
  return 0;
}

Colour MakeColor(int red, int green, int blue) {
  const Colour r = static_cast<Colour>(red & 0xFF);
  const Colour g = static_cast<Colour>(green & 0xFF);
  const Colour b = static_cast<Colour>(blue & 0xFF);
  // Masking keeps the low eight bits, so 256 turns into 0 and -1 into 255. Parts 0x12, 0x34, 0x56
  // give 0xFF563412 for kRgbaBytes and 0xFF123456 otherwise, with full alpha in both.
  if (KitPixelOrder() == PixelOrder::kRgbaBytes) return 0xFF000000u | b << 16 | g << 8 | r;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// Every font is one bit per pixel without an outline, whatever the type and
// edge size ask; the character set is always UTF-8.
FontHandle CreateFontToHandle(const char* face, int size, int thickness, int,
                              int, int, int italic, FontHandle reuse) {
  // Only -1 asks for a default; other values go on unchanged. The default thickness of 6 reaches
  // KitMakeFont as 600.
  if (size == -1) size = kDefaultSize;
  if (thickness == -1) thickness = kDefaultThickness;
  return KitMakeFont(face, size, thickness * 100, italic != 0, reuse);
}

int DrawTextPlain(int x, int y, const char* text, Colour colour, Colour) {
  return DrawOnBackBuffer(x, y, text, colour, kKitDefaultFont);
}

int DrawTextFormatted(int x, int y, Colour colour, const char* format, ...) {
  char text[kFormatBufferSize];
  va_list args;
  va_start(args, format);
  int length = FormatTextV(text, sizeof text, format, args);
  va_end(args);
  // The length counts the whole result, so 2047 bytes fit beside the terminator and 2048 are
  // refused rather than drawn cut off. A null format also ends here, as -1.
  if (length < 0 || length >= kFormatBufferSize) {
    KitLog("text: cannot format \"%.40s\" into %d bytes",
           format == nullptr ? "" : format, kFormatBufferSize);
    return -1;
  }
  return DrawOnBackBuffer(x, y, text, colour, kKitDefaultFont);
}

// Text is always laid out horizontally; the edge colour has no outline to
// colour.
int DrawTextWithFont(int x, int y, const char* text, Colour colour,
                     FontHandle font, Colour, int) {
  if (font < 0) return -1;
  return DrawOnBackBuffer(x, y, text, colour, font);
}
