// Finding the face file behind the kit's fonts (fontconfig). Platform-internal.
#pragma once

#include <string>

struct FaceFile {
  std::string path;
  int index = 0;               // face within a collection file
  std::string family;
  bool has_japanese = false;   // every character of the game's texts
  bool fixed_pitch = false;    // one advance for ASCII, one for Japanese
};

// The first face fontconfig offers for a Japanese monospace (or the named
// family) that has every character of the game's texts and a fixed pitch;
// failing that, the one covering most of them. False when no face at all.
bool FindTextFace(const char* family, FaceFile* face);
