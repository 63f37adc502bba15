// Finding the face file behind the kit's fonts (fontconfig). Platform-internal.
#pragma once

#include <string>

struct FaceFile {
  std::string path;
  int index = 0;               // face within a collection file
  std::string family;
  bool has_characters = false;  // every non-ASCII character of the texts
  bool fixed_pitch = false;     // one advance for ASCII, one for the others
};

// The first face fontconfig offers for a Japanese monospace (or the named
// family) that has printable ASCII and every character of characters (UTF-8,
// the texts the game will draw; null for none) and a fixed pitch; failing
// that, the one covering most of them. False when no face at all.
bool FindTextFace(const char* family, const char* characters, FaceFile* face);
