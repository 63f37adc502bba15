// Decoded pictures and their handles. Platform-internal.
#pragma once

#include <cstdint>
#include <vector>

struct KitImage {
  int width = 0;
  int height = 0;
  bool has_alpha = false;             // no alpha: pure black is left out
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, not premultiplied
};

// The picture behind a handle, or null when the handle is not a picture.
const KitImage* KitFindImage(std::int32_t handle);
// Stores a decoded picture and returns its new handle.
std::int32_t KitAddImage(KitImage&& image);
void KitReleaseImages();
