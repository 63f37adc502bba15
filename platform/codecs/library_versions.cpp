/*
 * Writes one log line with the game's version and those of its libraries, asking libpng and
 * FreeType themselves at run time.
 */
#include "codecs/library_versions.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include "kit_log.h"
#include "pelora_version.h"

void LogVersions(const char* caption, const char* backend_libraries) {
  // FreeType tells its version only through a library instance.
  FT_Int major = 0, minor = 0, patch = 0;
  FT_Library library = nullptr;
  // If FreeType cannot start, the line is still written, with 0.0.0 as its version.
  if (FT_Init_FreeType(&library) == 0) {
    FT_Library_Version(library, &major, &minor, &patch);
    FT_Done_FreeType(library);
  }
  KitLog("%s %s (%s%slibpng %s, FreeType %d.%d.%d)", caption, kPeloraVersion,
         backend_libraries, backend_libraries[0] != '\0' ? ", " : "",
         png_get_libpng_ver(nullptr), major, minor, patch);
}
