/*
 * Reads UTF-8 one character at a time and stamps glyph masks into a pixel block. The two functions
 * share no state: the caller's pointer carries the reading position, and each mask is clipped
 * afresh.
 */
#include "core/glyph_draw.h"

#include <algorithm>
#include <cstddef>

char32_t NextChar(const unsigned char*& p) {
  unsigned lead = *p++;
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    c = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  const unsigned char* start = p;
  for (int i = 0; i < extra; ++i) {
    // p stays just after the lead byte until the whole sequence has passed. A terminating NUL
    // fails this test, so a sequence cut off by the end of the text is not read beyond it.
    if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (p[i] & 0x3F);
  }
  // Two-byte overlongs are already shut out by the lead range starting at 0xC2. For E3 81 82, c
  // goes 0x3, 0xC1, 0x3042 and passes.
  bool overlong = (extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000);
  if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0xFFFD;
  p = start + extra;
  return c;
}

void DrawGlyphMask(const PixelTarget& target, const GlyphMask& glyph,
                   std::int64_t left, std::int64_t top, std::uint32_t colour) {
  if (target.pixels == nullptr || glyph.bits == nullptr) return;
  // Tested first so that the negations and subtractions below cannot overflow, even for extreme
  // positions.
  if (left >= target.width || top >= target.height || left <= -glyph.width ||
      top <= -glyph.rows) {
    return;  // wholly off the target
  }
  // The glyph's rows and columns that land on the target, worked out
  // before any pointer is formed.
  const std::int64_t r0 = std::max<std::int64_t>(0, -top);
  const std::int64_t r1 = std::min<std::int64_t>(glyph.rows, target.height - top);
  // With left -3 and a width of 8 on a 640-pixel target, c0 is 3 and c1 is 8: five columns,
  // starting at target column 0.
  const std::int64_t c0 = std::max<std::int64_t>(0, -left);
  const std::int64_t c1 = std::min<std::int64_t>(glyph.width, target.width - left);
  if (r0 >= r1 || c0 >= c1) return;
  for (std::int64_t r = r0; r < r1; ++r) {
    std::uint32_t* out = target.pixels +
                         static_cast<std::ptrdiff_t>((top + r) * target.stride + left + c0);
    const std::uint8_t* mask =
        glyph.bits + static_cast<std::ptrdiff_t>(r * glyph.width + c0);
    for (std::int64_t c = 0; c < c1 - c0; ++c) {
      if (mask[c] != 0) out[c] = colour;
    }
  }
}
