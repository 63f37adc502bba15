// The parts of the kit both backends share. Platform-internal.
#pragma once

#include <string>

#include "core/back_buffer.h"

// The settings passed before StartKit.
struct KitSettings {
  int windowed = 0;
  int width = 640;
  int height = 480;
  char caption[256] = "";
  int scale = 1;        // the window shows each back-buffer pixel this large
  int full_screen = 0;  // 1: start full screen
  std::string text_characters;  // UTF-8, what the game's texts use
};
KitSettings& KitCurrentSettings();

// After the backend's own checks: back buffer, image table, default font,
// with every pixel in the given order. Returns 0, or -1 with the reason
// logged.
int KitCoreStart(PixelOrder order = PixelOrder::kArgbWords);
// Releases every picture and font and the back buffer.
void KitCoreEnd();
bool KitCoreStarted();
