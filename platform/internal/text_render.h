// Fonts and glyphs (FreeType and fontconfig). Platform-internal.
#pragma once

// Makes the default 16-pixel font; false when no font could be made (logged).
bool KitFontsStart();
void KitFontsEnd();
