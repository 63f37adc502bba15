// Setting one-bit glyphs into pixels: clipped on every side, safe at any
// position, never touching a pixel outside the target.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "core/glyph_draw.h"

namespace {

constexpr std::uint32_t kPaper = 0xFF000000u;
constexpr std::uint32_t kInk = 0xFF404040u;

// A 3 x 2 glyph with a hole: X.X / XX.
const std::vector<std::uint8_t> kBits = {1, 0, 1, 1, 1, 0};
const GlyphMask kGlyph{kBits.data(), 3, 2};

// An 8 x 6 target inside a 10 x 10 block, so that a write outside the
// target lands on a pixel the test can see.
struct Block {
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(100, kPaper);
  PixelTarget target{pixels.data() + 2 * 10 + 1, 8, 6, 10};
};

// What the glyph at (left, top) should leave, pixel by pixel.
std::vector<std::uint32_t> Expected(std::int64_t left, std::int64_t top) {
  Block block;
  if (left < -100 || left > 100 || top < -100 || top > 100) return block.pixels;
  for (std::int64_t y = 0; y < 6; ++y) {
    for (std::int64_t x = 0; x < 8; ++x) {
      const std::int64_t gx = x - left, gy = y - top;
      if (gx < 0 || gx >= 3 || gy < 0 || gy >= 2) continue;
      if (kBits[static_cast<std::size_t>(gy * 3 + gx)] != 0) {
        block.pixels[static_cast<std::size_t>((y + 2) * 10 + x + 1)] = kInk;
      }
    }
  }
  return block.pixels;
}

TEST(GlyphDraw, ClipsToTheTargetAtAnyPosition) {
  const std::int64_t positions[][2] = {
      {2, 2},   {0, 0},   {5, 4},  // wholly inside
      {-1, 1},  {-2, -1}, {6, 5},  {7, 0}, {3, -1},  // across an edge
      {-3, 0},  {8, 0},   {0, -2}, {0, 6},  // just off
      {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, 2}, {2, INT_MAX},
      {INT64_MIN, INT64_MIN}, {INT64_MAX, INT64_MAX},
  };
  for (const auto& at : positions) {
    SCOPED_TRACE("at " + std::to_string(at[0]) + ", " + std::to_string(at[1]));
    Block block;
    DrawGlyphMask(block.target, kGlyph, at[0], at[1], kInk);
    EXPECT_EQ(block.pixels, Expected(at[0], at[1]));
  }
}

TEST(GlyphDraw, Utf8ReadsCharactersAndReplacesMalformedBytes) {
  struct Case {
    const char* text;
    std::u32string expected;
  } cases[] = {
      {"A\xC3\xA9", U"A\u00E9"},
      {"\xE5\xB7\xA6\xF0\x9F\x98\x80", U"\u5DE6\U0001F600"},
      {"\xC0\xAF", U"\uFFFD\uFFFD"},           // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"}, // a surrogate
      {"\xE5\xB7", U"\uFFFD\uFFFD"},           // cut short
  };
  for (const Case& c : cases) {
    std::u32string got;
    const auto* p = reinterpret_cast<const unsigned char*>(c.text);
    while (*p != 0) got += NextChar(p);
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

}  // namespace
