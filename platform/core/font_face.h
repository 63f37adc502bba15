// Finding the face file behind the kit's fonts. One lookup per system:
// fontconfig on Linux (linux/), fixed places on Windows (windows/), the
// page's own face in the browser (web/). Platform-internal.
#pragma once

#include <string>

struct FaceFile {
  std::string path;
  int index = 0;               // face within a collection file
  std::string family;
  bool has_characters = false;  // every non-ASCII character of the texts
  bool fixed_pitch = false;     // one advance for ASCII, one for the others
};

// The face for the texts: a Japanese monospace (or the named family) that
// has printable ASCII and every character of characters (UTF-8, the texts
// the game will draw; null for none) and a fixed pitch; failing that, the
// one covering most of them. On Linux, the first such face fontconfig
// offers; elsewhere, the face known to hold the texts. False when no face
// at all.
bool FindTextFace(const char* family, const char* characters, FaceFile* face);
