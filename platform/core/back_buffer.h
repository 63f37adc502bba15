// The one 640 x 480 back buffer every draw writes into; the backends only
// copy it out. Platform-internal.
#pragma once

#include <cstdint>

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// How a pixel's colours lie in its word, the same for the back buffer and
// every picture and colour drawn into it. Drawing treats red and blue alike,
// so it is the same code for both; only decoding, MakeColor and what the
// backend hands on differ.
enum class PixelOrder {
  kArgbWords,  // 0xFFRRGGBB: what SDL's textures and the shots take
  kRgbaBytes,  // R, G, B, A bytes in memory (wasm is little-endian): the
               // canvas' own order, which it then takes without a conversion
};

// Chosen by the backend at KitCoreStart.
PixelOrder KitPixelOrder();

struct PixelTarget {
  std::uint32_t* pixels;  // row-major, in KitPixelOrder()
  int width;
  int height;
  int stride;             // pixels per row
};

// The back buffer; valid from KitCoreStart to KitCoreEnd.
PixelTarget KitBackBuffer();
