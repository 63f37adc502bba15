#include "codecs/text_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/glyph_draw.h"
#include "core/kit_core.h"
#include "core/font_face.h"
#include "kit_log.h"

namespace {

struct CachedGlyph {
  int left = 0;     // bitmap's left edge right of the pen, pixels
  int top = 0;      // bitmap's top row above the baseline, pixels
  int width = 0;
  int rows = 0;
  int advance = 0;  // pen movement, whole pixels
  std::vector<std::uint8_t> mask;  // rows x width, 1 where the glyph is
};

struct KitFont {
  FT_Face face = nullptr;
  int em = 0;              // pixels per em the glyphs are scaled to
  int ascent = 0;          // baseline below the cell's top, pixels
  int raise = 0;           // lines drawn this much higher, pixels
  FT_Pos embolden = 0;     // outline widening, 26.6 pixels
  bool italic = false;
  std::unordered_map<char32_t, CachedGlyph> glyphs;
};

constexpr int kBoldWeight = 600;      // from here on a regular face is widened
constexpr FT_Pos kBoldWidening = 64;  // one pixel, as synthetic bold does
constexpr FT_Fixed kItalicShear = 0x3800;  // about 12.5 degrees

FT_Library library = nullptr;
bool face_found = false;
FaceFile default_face;
std::unique_ptr<KitFont> default_font;
std::vector<std::unique_ptr<KitFont>> fonts;  // slot i is handle i

// Closes the font's face and empties its slot.
void ReleaseFont(std::unique_ptr<KitFont>& font) {
  if (font == nullptr) return;
  FT_Done_Face(font->face);
  font.reset();
}

// The live font behind a handle, or null.
KitFont* FindFont(std::int32_t handle) {
  if (handle == kKitDefaultFont) return default_font.get();
  if (handle < 0 || static_cast<std::size_t>(handle) >= fonts.size()) return nullptr;
  return fonts[static_cast<std::size_t>(handle)].get();
}

// The pixel size a requested character height comes to.
struct CellSize {
  int ppem = 0;    // em height the glyphs are scaled to
  int ascent = 0;
  int raise = 0;
};

// A character cell of size pixels, made again taller when the face has
// leading so that the height without leading comes to size; lines are then
// raised by half the added height. The cell is the face's usWinAscent plus
// usWinDescent, the height the size has always meant for the game's texts.
CellSize MeetSize(FT_Face face, int size) {
  double upem = face->units_per_EM;
  double ascent = face->ascender;
  double descent = -face->descender;
  double external = 0.0;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  }
  double cell_units = ascent + descent > 0 ? ascent + descent : upem;
  if (hhea != nullptr) {
    double line = hhea->Ascender - hhea->Descender;
    external = std::fmax(0.0, hhea->Line_Gap - (cell_units - line));
  }
  auto leading_at = [&](int cell) {
    return cell - static_cast<int>(std::lround(cell * upem / cell_units)) +
           static_cast<int>(std::lround(external * cell / cell_units));
  };
  int cell = size;
  int raise = 0;
  int leading = leading_at(size);
  if (leading > 0 && leading < size) {
    cell = static_cast<int>(size / (1.0 - static_cast<double>(leading) / size));
    raise = (cell - size) / 2;
  }
  CellSize result;
  result.ppem = static_cast<int>(std::lround(cell * upem / cell_units));
  if (result.ppem < 1) result.ppem = 1;
  result.ascent = static_cast<int>(std::lround(ascent * cell / cell_units));
  result.raise = raise;
  return result;
}

// Whether the face is already drawn at weight 600 or more.
bool FaceIsBold(FT_Face face) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->usWeightClass > 0) return os2->usWeightClass >= kBoldWeight;
  return (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
}

// Opens its own copy of the face at the pixel size the cell rule gives.
std::unique_ptr<KitFont> OpenFont(const FaceFile& file, int size, int weight,
                                  bool italic) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) {
    KitLog("font: FreeType cannot open %s", file.path.c_str());
    return nullptr;
  }
  CellSize cell = MeetSize(face, size);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(cell.ppem)) != 0) {
    KitLog("font: %s cannot be scaled to %d pixels", file.path.c_str(), cell.ppem);
    FT_Done_Face(face);
    return nullptr;
  }
  auto font = std::make_unique<KitFont>();
  font->face = face;
  font->em = cell.ppem;
  font->ascent = cell.ascent;
  font->raise = cell.raise;
  font->italic = italic;
  if (weight >= kBoldWeight && !FaceIsBold(face)) font->embolden = kBoldWidening;
  KitLog("font: %d px, weight %d: em %d px, raised %d px%s", size, weight,
         cell.ppem, cell.raise, font->embolden != 0 ? ", widened" : "");
  return font;
}

// Renders one character one bit per pixel; a failure leaves an empty glyph.
CachedGlyph RenderGlyph(KitFont& font, char32_t c) {
  CachedGlyph glyph;
  FT_UInt index = FT_Get_Char_Index(font.face, c);  // 0: the face's box
  if (index == 0 && c >= 0x20) {
    // Once per font and character, since glyphs are cached.
    KitLog("font: the face has no U+%04X; its box is drawn instead",
           static_cast<unsigned>(c));
  }
  if (FT_Load_Glyph(font.face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) {
    KitLog("font: cannot load the glyph of U+%04X", static_cast<unsigned>(c));
    return glyph;
  }
  FT_GlyphSlot slot = font.face->glyph;
  glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (font.italic) {
      FT_Matrix shear{0x10000, kItalicShear, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
    if (font.embolden != 0 &&
        FT_Outline_EmboldenXY(&slot->outline, font.embolden, 0) != 0) {
      KitLog("font: cannot widen the glyph of U+%04X", static_cast<unsigned>(c));
    }
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0 ||
      slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
    KitLog("font: cannot render the glyph of U+%04X", static_cast<unsigned>(c));
    return glyph;
  }
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.rows = static_cast<int>(bitmap.rows);
  glyph.mask.resize(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.rows));
  for (int r = 0; r < glyph.rows; ++r) {
    const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(r) * bitmap.pitch;
    for (int x = 0; x < glyph.width; ++x) {
      glyph.mask[static_cast<std::size_t>(r) * static_cast<std::size_t>(glyph.width) +
                 static_cast<std::size_t>(x)] =
          (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
  }
  return glyph;
}

// The cached glyph, rendered on first use.
const CachedGlyph& GlyphOf(KitFont& font, char32_t c) {
  auto found = font.glyphs.find(c);
  if (found != font.glyphs.end()) return found->second;
  return font.glyphs.emplace(c, RenderGlyph(font, c)).first->second;
}

}  // namespace

bool KitFontLibraryStart() {
  KitFontLibraryEnd();
  if (FT_Init_FreeType(&library) != 0) {
    KitLog("font: FreeType cannot start; no texts will show");
    library = nullptr;
    return false;
  }
  face_found = FindTextFace(
      nullptr, KitCurrentSettings().text_characters.c_str(), &default_face);
  if (!face_found) KitLog("font: no face found; no texts will show");
  return face_found;
}

void KitFontLibraryEnd() {
  ReleaseFont(default_font);
  for (auto& font : fonts) ReleaseFont(font);
  fonts.clear();
  face_found = false;
  default_face = FaceFile{};
  if (library != nullptr) FT_Done_FreeType(library);
  library = nullptr;
}

bool KitMakeDefaultFont(int size, int weight) {
  if (!face_found) return false;
  ReleaseFont(default_font);
  default_font = OpenFont(default_face, size, weight, false);
  return default_font != nullptr;
}

std::int32_t KitMakeFont(const char* family, int size, int weight, bool italic,
                         std::int32_t reuse) {
  if (library == nullptr || size < 1 || size > 1024) {
    KitLog("font: cannot make a %d px font%s", size,
           library == nullptr ? " without FreeType" : "");
    return -1;
  }
  FaceFile file = default_face;
  bool found = face_found;
  if (family != nullptr && family[0] != '\0') {
    FaceFile named;
    if (FindTextFace(family, KitCurrentSettings().text_characters.c_str(),
                     &named)) {
      file = named;
      found = true;
    }
  }
  if (!found) {
    KitLog("font: no face for a %d px font", size);
    return -1;
  }
  std::unique_ptr<KitFont> font = OpenFont(file, size, weight, italic);
  if (font == nullptr) return -1;
  if (reuse >= 0 && FindFont(reuse) != nullptr) {
    ReleaseFont(fonts[static_cast<std::size_t>(reuse)]);
    fonts[static_cast<std::size_t>(reuse)] = std::move(font);
    return reuse;
  }
  fonts.push_back(std::move(font));
  return static_cast<std::int32_t>(fonts.size() - 1);
}

int KitDrawText(const PixelTarget& target, std::int32_t handle, int x, int y,
                const char* text, std::uint32_t colour) {
  KitFont* font = FindFont(handle);
  if (font == nullptr) return -1;
  if (text == nullptr || target.pixels == nullptr) return 0;
  colour |= 0xFF000000u;
  // Wide, so that no position near the ends of int overflows.
  std::int64_t pen = x;
  const std::int64_t baseline = std::int64_t{y} - font->raise + font->ascent;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    const CachedGlyph& glyph = GlyphOf(*font, NextChar(p));
    DrawGlyphMask(target, GlyphMask{glyph.mask.data(), glyph.width, glyph.rows},
                  pen + glyph.left, baseline - glyph.top, colour);
    pen += glyph.advance;
  }
  return 0;
}

int KitTextAdvance(std::int32_t handle, const char* text) {
  KitFont* font = FindFont(handle);
  if (font == nullptr) return -1;
  int width = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text == nullptr ? "" : text);
  while (*p != 0) width += GlyphOf(*font, NextChar(p)).advance;
  return width;
}

int KitFontEm(std::int32_t handle) {
  KitFont* font = FindFont(handle);
  return font == nullptr ? -1 : font->em;
}
