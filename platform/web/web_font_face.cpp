// The page ships one face, a subset made for the game's texts; there is no
// font service to ask in a browser.
#include <cstdio>

#include "core/font_face.h"
#include "kit_log.h"

#ifndef PELORA_FACE_FILE
#define PELORA_FACE_FILE "/font/pelora-gothic.ttf"
#endif

bool FindTextFace(const char*, const char*, FaceFile* face) {
  std::FILE* file = std::fopen(PELORA_FACE_FILE, "rb");
  if (file == nullptr) {
    KitLog("font: the page's face %s is missing", PELORA_FACE_FILE);
    return false;
  }
  std::fclose(file);
  face->path = PELORA_FACE_FILE;
  face->index = 0;
  face->family = "Pelora Gothic Subset";
  // Made from a fixed-pitch Japanese Gothic with every character the texts use.
  face->has_characters = true;
  face->fixed_pitch = true;
  KitLog("font: face \"%s\" (%s)", face->family.c_str(), face->path.c_str());
  return true;
}
