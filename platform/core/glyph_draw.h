// The pure half of drawing text: reading UTF-8 and setting one-bit glyphs
// into a pixel block. codecs/text_render.cpp renders the glyphs (FreeType)
// and calls these. Platform-internal.
#pragma once

#include <cstdint>

#include "core/back_buffer.h"

// A glyph as one byte per pixel, row after row: 1 where the glyph is.
struct GlyphMask {
  const std::uint8_t* bits = nullptr;
  int width = 0;
  int rows = 0;
};

// Sets the glyph's pixels to colour with its top-left at (left, top),
// clipped to target. Any position is safe, however far off.
void DrawGlyphMask(const PixelTarget& target, const GlyphMask& glyph,
                   std::int64_t left, std::int64_t top, std::uint32_t colour);

// The next character of UTF-8 text; a malformed sequence gives U+FFFD and
// moves on by one byte.
char32_t NextChar(const unsigned char*& p);
