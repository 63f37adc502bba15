/*
 * Picks the font file for the game's texts. FindTextFace asks fontconfig for a sorted list of
 * faces, and ChooseFace walks it: an installed face of the named family is taken at once,
 * otherwise the lowest score wins, counting missing characters first and uneven widths second.
 * Coverage comes from fontconfig's character sets, while widths are measured by opening the file
 * with FreeType. Coverage has to be settled first, because the width check reads has_characters.
 */
#include "core/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kit_log.h"

namespace {

// The characters of UTF-8 text beyond ASCII, each once, in order. ASCII
// is checked whole anyway, and has an advance of its own.
std::vector<FcChar32> WideCharacters(const char* text) {
  std::vector<FcChar32> chars;
  if (text == nullptr) return chars;
  const auto* p = reinterpret_cast<const FcChar8*>(text);
  int left = static_cast<int>(std::strlen(text));
  while (left > 0) {
    FcChar32 c = 0;
    int used = FcUtf8ToUcs4(p, &c, left);
    // Zero or less means a malformed or cut-off sequence; the characters gathered so far are kept
    // and the rest of the text is ignored.
    if (used <= 0) break;
    if (c >= 0x80 && std::find(chars.begin(), chars.end(), c) == chars.end()) {
      chars.push_back(c);
    }
    p += used;
    left -= used;
  }
  return chars;
}

// Characters of the texts and of printable ASCII the face lacks.
int MissingChars(FcPattern* font, const std::vector<FcChar32>& wide,
                 bool* has_characters) {
  FcCharSet* set = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &set) != FcResultMatch) {
    *has_characters = false;
    // A count far above any real one, so a face without a character set loses to one that has it.
    return 1 << 20;
  }
  int missing_wide = 0;
  for (FcChar32 c : wide) missing_wide += !FcCharSetHasChar(set, c);
  int missing_ascii = 0;
  // Runs from space to tilde, 95 characters; gaps here raise the count but leave has_characters
  // alone.
  for (FcChar32 c = 0x20; c < 0x7F; ++c) missing_ascii += !FcCharSetHasChar(set, c);
  *has_characters = missing_wide == 0;
  return missing_wide + missing_ascii;
}

// One advance in font units shared by every printable ASCII character, and
// one by every other character of the texts.
bool MeasureFixedPitch(FT_Library library, const FaceFile& file,
                       const std::vector<FcChar32>& wide) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) {
    KitLog("font: FreeType cannot open %s", file.path.c_str());
    return false;
  }
  auto same_advance = [face](FcChar32 first, FcChar32 last,
                             const std::vector<FcChar32>* list) {
    // -1 stands for no advance seen yet, so the first character sets the width the others must
    // match.
    FT_Fixed expected = -1;
    std::vector<FcChar32> chars;
    if (list != nullptr) {
      chars = *list;
    } else {
      for (FcChar32 c = first; c <= last; ++c) chars.push_back(c);
    }
    for (FcChar32 c : chars) {
      FT_UInt glyph = FT_Get_Char_Index(face, c);
      FT_Fixed advance = 0;
      if (glyph == 0 || FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) {
        return false;
      }
      if (expected >= 0 && advance != expected) return false;
      expected = advance;
    }
    return true;
  };
  // The texts' characters are measured only when the face has them all; otherwise a missing one
  // would make an evenly spaced face fail. An empty list passes.
  bool fixed = same_advance(0x20, 0x7E, nullptr) &&
               (!file.has_characters || same_advance(0, 0, &wide));
  FT_Done_Face(face);
  return fixed;
}

// The file, index and first family name of a fontconfig result.
FaceFile FileOf(FcPattern* font) {
  // The strings belong to the pattern and are copied here. Without a file entry the path stays
  // empty, and ChooseFace skips the face.
  FaceFile file;
  FcChar8* path = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &path) == FcResultMatch) {
    file.path = reinterpret_cast<const char*>(path);
  }
  int index = 0;
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) {
    file.index = index;
  }
  FcChar8* family = nullptr;
  if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) {
    file.family = reinterpret_cast<const char*>(family);
  }
  return file;
}

// Whether any of the font's family names is the one asked for.
bool HasFamily(FcPattern* font, const char* family) {
  FcChar8* name = nullptr;
  // A face can list several family names, for instance one per language; the loop ends at the
  // first index without one.
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (strcasecmp(reinterpret_cast<const char*>(name), family) == 0) return true;
  }
  return false;
}

// FreeType can only size outline faces to any height.
bool IsScalable(FcPattern* font) {
  FcBool scalable = FcFalse;
  return FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch &&
         scalable == FcTrue;
}

// Walks fontconfig's ordering for the request and picks a face as
// FindTextFace describes; a named family, when installed, wins outright.
bool ChooseFace(FcFontSet* fonts, const char* family, const char* characters,
                FT_Library library, FaceFile* chosen) {
  const std::vector<FcChar32> wide = WideCharacters(characters);
  // The first usable face of the named family is taken without scoring, even if it lacks
  // characters or is not fixed pitch.
  for (int i = 0; family != nullptr && i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    FaceFile file = FileOf(font);
    if (!IsScalable(font) || file.path.empty() || !HasFamily(font, family)) continue;
    // The count is not needed here; the call is made for has_characters, which the next line
    // relies on.
    MissingChars(font, wide, &file.has_characters);
    file.fixed_pitch = MeasureFixedPitch(library, file, wide);
    *chosen = file;
    return true;
  }
  bool found = false;
  int best_score = 0;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    FaceFile file = FileOf(font);
    if (!IsScalable(font) || file.path.empty()) continue;
    int missing = MissingChars(font, wide, &file.has_characters);
    // Twice the missing count is the lowest score this face could reach. With a best of 1, a face
    // missing one character gives 2 and is skipped without opening its file.
    if (found && missing * 2 >= best_score) continue;  // cannot beat the best
    file.fixed_pitch = MeasureFixedPitch(library, file, wide);
    // One missing character outweighs uneven widths: a complete proportional face scores 1, a
    // fixed-pitch face lacking one character 2.
    int score = missing * 2 + (file.fixed_pitch ? 0 : 1);
    // Strictly less, so on a tie the face fontconfig ranked earlier stays.
    if (!found || score < best_score) {
      *chosen = file;
      best_score = score;
      found = true;
    }
    if (score == 0) break;
  }
  return found;
}

}  // namespace

bool FindTextFace(const char* family, const char* characters, FaceFile* face) {
  bool named = family != nullptr && family[0] != '\0';
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) {
    KitLog("font: fontconfig cannot load its configuration");
    return false;
  }
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    KitLog("font: FreeType cannot start");
    FcConfigDestroy(config);
    return false;
  }
  FcPattern* pattern = FcPatternCreate();
  // The chain stops at the first step that fails, and the sort is then skipped.
  bool built =
      pattern != nullptr &&
      FcPatternAddString(pattern, FC_FAMILY,
                         reinterpret_cast<const FcChar8*>(named ? family : "monospace")) &&
      FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja")) &&
      FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR) &&
      FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN) &&
      FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcFontSet* fonts = nullptr;
  if (built) {
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcTrue trims the list, dropping faces that add no characters to those before them.
    fonts = FcFontSort(config, pattern, FcTrue, nullptr, &result);
  } else {
    KitLog("font: cannot build the fontconfig request");
  }
  // Without a name, null skips the family search; a name that is not installed falls through to
  // the scoring.
  bool found = fonts != nullptr && ChooseFace(fonts, named ? family : nullptr,
                                              characters, library, face);
  if (!found) {
    KitLog("font: fontconfig offers no usable face");
  } else {
    KitLog("font: face \"%s\" (%s, index %d)%s%s", face->family.c_str(),
           face->path.c_str(), face->index,
           face->has_characters ? "" : ", lacking some of the texts' characters",
           face->fixed_pitch ? "" : ", not fixed pitch");
  }
  // The chosen face holds its own copies of path and family, so the fontconfig objects can go.
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  if (pattern != nullptr) FcPatternDestroy(pattern);
  FT_Done_FreeType(library);
  FcConfigDestroy(config);
  return found;
}
