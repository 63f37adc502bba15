// Fonts and glyphs (FreeType): the font table and the glyph caches behind
// kit_text.cpp; the glyphs are set into pixels by core/glyph_draw. Platform-internal.
#pragma once

#include <cstdint>

#include "core/back_buffer.h"

// The kit's own 16-pixel font, never a handle the game holds.
constexpr std::int32_t kKitDefaultFont = -2;

// Makes the default font (kit_text.cpp, which knows its settings); false
// when no font could be made (logged), in which case every text draws nothing.
bool KitFontsStart();
// Releases every font, the default one included (kit_text.cpp).
void KitFontsEnd();

// Starts FreeType and finds the default face; false when there is none.
bool KitFontLibraryStart();
// Releases every font and FreeType.
void KitFontLibraryEnd();
// Makes the kit's own font, reached as kKitDefaultFont; false on failure.
bool KitMakeDefaultFont(int size, int weight);
// A font of the default face (or the named family) with a character height
// of size pixels and the given weight (100-900): from 600 on, a face lighter
// than that is widened by a pixel; below, the face's own weight is used. A
// live handle in reuse is replaced in place. -1 when no font can be made.
std::int32_t KitMakeFont(const char* family, int size, int weight, bool italic,
                         std::int32_t reuse);
// Draws UTF-8 text with its cell's top-left at (x, y), glyph pixels set to
// colour, clipped to target. -1 when the font is not live, else 0.
int KitDrawText(const PixelTarget& target, std::int32_t font, int x, int y,
                const char* text, std::uint32_t colour);
// How far the pen moves over the text, in pixels; -1 when the font is not live.
int KitTextAdvance(std::int32_t font, const char* text);
// The pixels per em the font's glyphs are scaled to; -1 when not live.
int KitFontEm(std::int32_t font);
