/*
 * Checks text drawing by putting strings into the kit's back buffer and then scanning its pixels:
 * where the ink lies, whether its colour is exact, and how it compares with the advances the kit
 * reports. Most tests share a fixture that starts a headless kit in a scratch folder, makes a 30
 * px font and floods the buffer with one background colour, so whatever differs afterwards was
 * drawn by the test. The tests after the fixture's own start the kit themselves, some under a
 * private fontconfig set-up, and look in Log.txt after EndKit. The order matters throughout:
 * scratch folder, font set-up and character list come before the kit starts, and fonts and drawing
 * after it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include "headless.h"
#include "codecs/text_render.h"
#include "core/font_face.h"
#include "core/kit_core.h"
#include "kit_lifetime.h"
#include "kit_text.h"
#include "test_support.h"
#include "texts.h"

namespace {

// Opaque and different from kBackground, so InkOf can tell text, background and any blend of the
// two apart by plain comparison.
constexpr Colour kGrey = 0xFF404040u;
constexpr std::uint32_t kBackground = 0xFF2080C0u;

// Writes width * height consecutive pixels, which is the whole picture when rows lie without gaps
// (stride equal to width).
void Fill(std::uint32_t colour) {
  PixelTarget buffer = KitBackBuffer();
  std::fill(buffer.pixels, buffer.pixels + buffer.width * buffer.height, colour);
}

// Returns a copy, so a snapshot stays as it was while later draws change the buffer.
std::vector<std::uint32_t> Pixels() {
  PixelTarget buffer = KitBackBuffer();
  return {buffer.pixels, buffer.pixels + buffer.width * buffer.height};
}

struct Ink {
  int pixels = 0;
  // The start values lie outside the picture on the wrong side, so the first inked pixel sets all
  // four edges. With no ink at all, right stays -1 and left stays above it.
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;  // inclusive
  bool only_background_or_text = true;
};

// Where the back buffer differs from the background, and whether every
// such pixel is exactly the text colour.
Ink InkOf(Colour text_colour) {
  PixelTarget buffer = KitBackBuffer();
  Ink ink;
  for (int y = 0; y < buffer.height; ++y) {
    for (int x = 0; x < buffer.width; ++x) {
      std::uint32_t pixel = buffer.pixels[y * buffer.stride + x];
      if (pixel == kBackground) continue;
      // A blended edge pixel clears the flag but still counts as ink and widens the box, so
      // antialiasing or a wrong alpha byte shows up here.
      if (pixel != text_colour) ink.only_background_or_text = false;
      ++ink.pixels;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

class KitText : public testing::Test {
 protected:
  // The characters are handed over before StartKit, while the font and the fill need a running
  // kit. A failed ASSERT leaves SetUp early, and the test body is then not run.
  void SetUp() override {
    HeadlessSetScript({}, "");
    SetTextCharacters(TextCharacters().c_str());
    ASSERT_EQ(StartKit(), 0);
    hud_font = CreateFontToHandle(nullptr, 30, 1, -1, -1, -1, 0, -1);
    ASSERT_GE(hud_font, 0);
    Fill(kBackground);
  }
  void TearDown() override { EndKit(); }
  // A member, so it is built before SetUp and destroyed after TearDown: the kit starts and ends
  // while the scratch folder is the working directory.
  ScratchDir dir;
  FontHandle hud_font = -1;
};

TEST_F(KitText, GlyphPixelsAreTheFullColourOrUntouched) {
  // x, y, size and text repeat what draw passes on, because the bounds below are worked out from
  // them. For the formatted case, text is the expected result: 1534.5678 becomes 1534.57.
  struct Case {
    const char* name;
    int x, y, size;
    const char* text;
    std::function<int()> draw;
  } cases[] = {
      {"plain, Japanese", 340, 80, 16, "（そのまま長押しでパワーが貯まるよ）",
       [] { return DrawTextPlain(340, 80, "（そのまま長押しでパワーが貯まるよ）", kGrey, 0); }},
      {"formatted, digits", 10, 30, 16, "score:1534.57m",
       [] { return DrawTextFormatted(10, 30, kGrey, "score:%.2lfm", 1534.5678); }},
      {"colour without its top byte", 10, 10, 16, "Highscore",
       [] { return DrawTextPlain(10, 10, "Highscore", kGrey & 0xFFFFFFu, 0); }},
      {"hud font", 200, 250, 30, "GOOD!",
       [this] { return DrawTextWithFont(200, 250, "GOOD!", kGrey, hud_font, 0, 0); }},
  };
  for (const Case& c : cases) {
    // Without a fresh fill, the ink of the case before would widen this one's box.
    Fill(kBackground);
    ASSERT_EQ(c.draw(), 0) << c.name;
    // Compared with the full kGrey even where the case passes 0x404040, so drawing has to supply
    // the 0xFF top byte itself.
    Ink ink = InkOf(kGrey);
    int advance = KitTextAdvance(c.size == 16 ? kKitDefaultFont : hud_font, c.text);
    EXPECT_TRUE(ink.only_background_or_text) << c.name;
    EXPECT_GT(ink.pixels, 0) << c.name;
    // Inside the line's cells: at most one pixel of raise above, none below.
    EXPECT_GE(ink.left, c.x) << c.name;
    // right and bottom are inclusive, hence the strict comparison. "GOOD!" at y 250 and size 30
    // may ink rows 249 to 279.
    EXPECT_LT(ink.right, c.x + advance) << c.name;
    EXPECT_GE(ink.top, c.y - 1) << c.name;
    EXPECT_LT(ink.bottom, c.y + c.size) << c.name;
  }
}

// The size is the character height: full-width letters fill most of the
// em, capitals about three quarters of it.
TEST_F(KitText, CharactersAreAsTallAsTheSizeAsks) {
  DrawTextPlain(100, 100, "左長押握", kGrey, 0);
  Ink japanese = InkOf(kGrey);
  // The edges are inclusive, so the height is their difference plus one. The default font's size
  // is 16, which makes 13 to 16 rows "most of the em".
  EXPECT_GE(japanese.bottom - japanese.top + 1, 13);
  EXPECT_LE(japanese.bottom - japanese.top + 1, 16);
  Fill(kBackground);
  DrawTextWithFont(100, 100, "H", kGrey, hud_font, 0, 0);
  Ink capital = InkOf(kGrey);
  // Of 30 px, 19 to 25 rows are about 63 to 83 percent.
  EXPECT_GE(capital.bottom - capital.top + 1, 19);
  EXPECT_LE(capital.bottom - capital.top + 1, 25);
}

// The advance of a character in font units of the face the kit chose.
struct FaceAdvances {
  double units_per_em = 0;
  double narrow = 0;  // "i"
  double wide = 0;    // "左"
};
// Asks for a face with the same character list the fixture gives the kit, then reads it through
// FreeType directly, as a measure independent of the kit's own advances. If no face is found or
// opened, the result stays all zero, which the caller catches by requiring units_per_em above 0.
FaceAdvances AdvancesOfTheChosenFace() {
  FaceAdvances result;
  FaceFile file;
  if (!FindTextFace(nullptr, TextCharacters().c_str(), &file)) return result;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) return result;
  if (FT_New_Face(library, file.path.c_str(), file.index, &face) == 0) {
    FT_Fixed narrow = 0, wide = 0;
    // FT_LOAD_NO_SCALE yields the advance in font units, so no pixel size has to be set on the
    // face first.
    FT_Get_Advance(face, FT_Get_Char_Index(face, U'i'), FT_LOAD_NO_SCALE, &narrow);
    FT_Get_Advance(face, FT_Get_Char_Index(face, U'左'), FT_LOAD_NO_SCALE, &wide);
    result = {static_cast<double>(face->units_per_EM), static_cast<double>(narrow),
              static_cast<double>(wide)};
    // The face goes before the library that owns it.
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return result;
}

// Every ASCII character one advance and every character of the texts
// another, each the face's own advance at the font's em (give or take the
// pixel hinting may round it by).
TEST_F(KitText, FixedPitchAtTheFacesOwnAdvances) {
  const FaceAdvances face = AdvancesOfTheChosenFace();
  ASSERT_GT(face.units_per_em, 0);
  FontHandle twenty = CreateFontToHandle(nullptr, 20, -1, -1, -1, -1, 0, -1);
  for (FontHandle font : {kKitDefaultFont, hud_font, twenty}) {
    SCOPED_TRACE("font " + std::to_string(font));
    const int em = KitFontEm(font);
    ASSERT_GT(em, 0);
    // Font units to pixels: an advance of 1024 in a face of 2048 units per em gives 8 pixels at an
    // em of 16.
    const double narrow = face.narrow * em / face.units_per_em;
    const double wide = face.wide * em / face.units_per_em;
    const int half = KitTextAdvance(font, "i");
    EXPECT_NEAR(half, narrow, 1.0);
    // In a proportional face "W" would be wider than "i", so exact equality here proves the fixed
    // pitch. The tolerance of one pixel applies only against the face's own figure.
    for (const char* other : {"W", "m", ".", "0", " ", ":", "!"}) {
      EXPECT_EQ(KitTextAdvance(font, other), half) << other;
    }
    const int full = KitTextAdvance(font, "左");
    EXPECT_NEAR(full, wide, 1.0);
    for (const char* other : {"ー", "！", "（", "ペ"}) {
      EXPECT_EQ(KitTextAdvance(font, other), full) << other;
    }
    // "score:" is 6 characters, "10000.13" is 8 and "m" is 1, which makes 15 cells without kerning
    // or rounding drift.
    EXPECT_EQ(KitTextAdvance(font, "score:10000.13m"), 15 * half);
  }
}

// Bad handles and overlong results must give -1, while empty, null or off-screen text counts as
// success with 0. "%2048d" pads the 1 to 2048 bytes, one past the limit. The cases at the ends of
// int make position plus glyph offset overflow if it is added up in plain int.
TEST_F(KitText, NothingToDrawLeavesTheBufferAlone) {
  std::vector<std::uint32_t> before = Pixels();
  struct Case {
    const char* name;
    int expected;
    std::function<int()> draw;
  } cases[] = {
      {"font -1", -1, [] { return DrawTextWithFont(0, 0, "GOOD!", kGrey, -1, 0, 0); }},
      {"font never made", -1, [] { return DrawTextWithFont(0, 0, "BAD", kGrey, 77, 0, 0); }},
      {"empty, plain", 0, [] { return DrawTextPlain(0, 0, "", kGrey, 0); }},
      {"empty, formatted", 0, [] { return DrawTextFormatted(0, 0, kGrey, "%s", ""); }},
      {"empty, hud font", 0, [this] { return DrawTextWithFont(0, 0, "", kGrey, hud_font, 0, 0); }},
      {"null text", 0, [] { return DrawTextPlain(0, 0, nullptr, kGrey, 0); }},
      {"longer than 2047 bytes", -1, [] { return DrawTextFormatted(0, 0, kGrey, "%2048d", 1); }},
      {"off the screen", 0, [] { return DrawTextPlain(-2000, 9000, "score:0.00m", kGrey, 0); }},
      {"at the ends of int", 0, [] { return DrawTextPlain(INT_MAX - 3, INT_MIN, "score:0.00m", kGrey, 0); }},
      {"at the other ends", 0, [this] { return DrawTextWithFont(INT_MIN, INT_MAX, "GOOD!", kGrey, hud_font, 0, 0); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.draw(), c.expected) << c.name;
    // The buffer is not refilled between cases, so a stray pixel fails the later cases as well;
    // the first one named is the culprit.
    EXPECT_TRUE(Pixels() == before) << c.name;
  }
}

// Both draws stay in the buffer, so the box spans them together: the first must reach column 0 and
// row 0, the second the last column and row of the 640 by 480 picture.
TEST_F(KitText, ClipsAtTheEdges) {
  EXPECT_EQ(DrawTextPlain(-9, -7, "左クリック", kGrey, 0), 0);
  EXPECT_EQ(DrawTextWithFont(600, 460, "GOOD!", kGrey, hud_font, 0, 0), 0);
  Ink ink = InkOf(kGrey);
  EXPECT_TRUE(ink.only_background_or_text);
  EXPECT_EQ(ink.left, 0);
  EXPECT_EQ(ink.top, 0);
  EXPECT_EQ(ink.right, 639);
  EXPECT_EQ(ink.bottom, 479);
}

// 10000.125 is exact in binary, so two decimals are a true tie. The expected 10000.13 rounds it
// away from zero, where a printf that rounds ties to even would give 10000.12.
TEST_F(KitText, FormattedDrawsTheFormattedText) {
  DrawTextFormatted(10, 30, kGrey, "score:%.2lfm", 10000.125);
  std::vector<std::uint32_t> formatted = Pixels();
  Fill(kBackground);
  DrawTextPlain(10, 30, "score:10000.13m", kGrey, 0);
  EXPECT_TRUE(Pixels() == formatted);
}

TEST_F(KitText, ReusedHandleKeepsItsNumber) {
  // Read before the next call, which replaces the font behind this very handle.
  const int em_before = KitFontEm(hud_font);
  FontHandle again = CreateFontToHandle(nullptr, 20, -1, -1, -1, -1, 0, hud_font);
  EXPECT_EQ(again, hud_font);
  EXPECT_LT(KitFontEm(again), em_before) << "the handle now holds the 20 px font";
}

#ifndef _WIN32  // fontconfig's lookup; Windows looks in fixed folders
// Runs the kit with a fontconfig set-up of its own, written to the scratch
// folder, holding only the given font folder (none: no fonts at all).
struct OwnFontConfig {
  // Writes fonts.conf into the working directory, so a ScratchDir has to exist first, and StartKit
  // has to come after. The path is made absolute so that it does not depend on the working
  // directory.
  explicit OwnFontConfig(const std::string& font_dir) {
    std::string body = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
    if (!font_dir.empty()) body += "<dir>" + font_dir + "</dir>\n";
    body += "</fontconfig>\n";
    path = std::filesystem::absolute("fonts.conf").string();
    WriteFileBytes(path, body);
    setenv("FONTCONFIG_FILE", path.c_str(), 1);
    HeadlessSetScript({}, "");
  }
  ~OwnFontConfig() { unsetenv("FONTCONFIG_FILE"); }
  std::string path;
};

// A colour lies in the back buffer's order: 0xFFRRGGBB words on the desktop,
// the canvas' R, G, B, A bytes on the page.
TEST(KitColour, MakeColorFollowsThePixelOrder) {
  ScratchDir dir;
  ASSERT_EQ(KitCoreStart(PixelOrder::kArgbWords), 0);
  EXPECT_EQ(MakeColor(0x12, 0x34, 0x56), 0xFF123456u);
  KitCoreEnd();
  ASSERT_EQ(KitCoreStart(PixelOrder::kRgbaBytes), 0);
  const Colour colour = MakeColor(0x12, 0x34, 0x56);
  KitCoreEnd();
  unsigned char bytes[4];
  // Copied out byte by byte in memory order, since the page's order is defined by bytes and not by
  // the value of the word.
  std::memcpy(bytes, &colour, sizeof bytes);
  EXPECT_EQ(bytes[0], 0x12);
  EXPECT_EQ(bytes[1], 0x34);
  EXPECT_EQ(bytes[2], 0x56);
  EXPECT_EQ(bytes[3], 0xFF);
  ASSERT_EQ(KitCoreStart(), 0);  // the order goes back with the next start
  EXPECT_EQ(MakeColor(0x12, 0x34, 0x56), 0xFF123456u);
  KitCoreEnd();
}

// The kit must start even without fonts. Making a font and drawing non-empty text then return -1
// and leave the buffer untouched.
TEST(KitTextFallback, NoFontAtAllDrawsNothingAndGoesOn) {
  ScratchDir dir;
  OwnFontConfig config("");
  ASSERT_EQ(StartKit(), 0);
  Fill(kBackground);
  EXPECT_EQ(CreateFontToHandle(nullptr, 30, 1, -1, -1, -1, 0, -1), -1);
  EXPECT_EQ(DrawTextPlain(10, 10, "レッツペローラ", kGrey, 0), -1);
  EXPECT_EQ(DrawTextFormatted(10, 10, kGrey, "score:%.2lfm", 0.0), -1);
  EXPECT_EQ(InkOf(kGrey).pixels, 0);
  EndKit();
  EXPECT_NE(ReadFileBytes("Log.txt").find("no texts will show"), std::string::npos);
}

TEST(KitTextFallback, WithoutJapaneseTheBestFaceStillDraws) {
  const char* latin_dir = "/usr/share/fonts/truetype/dejavu";
  // Looked up before the fontconfig set-up is replaced; a machine without this font skips the test
  // instead of failing it.
  if (!std::filesystem::exists(std::string(latin_dir) + "/DejaVuSansMono.ttf")) {
    GTEST_SKIP() << "no DejaVu fonts here";
  }
  ScratchDir dir;
  OwnFontConfig config(latin_dir);
  SetTextCharacters(TextCharacters().c_str());
  ASSERT_EQ(StartKit(), 0);
  Fill(kBackground);
  EXPECT_EQ(DrawTextFormatted(10, 10, kGrey, "Highscore:%.2lfm", 10000.0), 0);
  EXPECT_GT(InkOf(kGrey).pixels, 0);
  EXPECT_EQ(KitTextAdvance(kKitDefaultFont, "i"), KitTextAdvance(kKitDefaultFont, "W"));
  // Returns 0 although the face lacks these characters: missing glyphs are logged, not treated as
  // a failed draw. U+30EC, looked for in the log below, is the first of them.
  EXPECT_EQ(DrawTextPlain(10, 40, "レッツ", kGrey, 0), 0);
  EndKit();
  std::string log = ReadFileBytes("Log.txt");
  EXPECT_NE(log.find("lacking some of the texts' characters"), std::string::npos) << log;
  EXPECT_NE(log.find("DejaVu Sans Mono"), std::string::npos) << log;
  EXPECT_NE(log.find("the face has no U+30EC"), std::string::npos)
      << "a missing character is named when first drawn\n" << log;
}

#endif

}  // namespace
