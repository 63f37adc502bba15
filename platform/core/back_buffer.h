// The one 640 x 480 back buffer every draw writes into; the backends only
// copy it out. Platform-internal.
#pragma once

#include <cstdint>

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

struct PixelTarget {
  std::uint32_t* pixels;  // 0xFFRRGGBB, row-major
  int width;
  int height;
  int stride;             // pixels per row
};

// The back buffer; valid from KitCoreStart to KitCoreEnd.
PixelTarget KitBackBuffer();
