// The software rasteriser behind DrawImagePivot and DrawImagePivotXY: a pure
// function of its arguments, so tests and benchmarks call it directly.
#pragma once

#include <cstdint>

#include "core/back_buffer.h"
#include "core/image_store.h"

struct PivotDraw {
  int x, y;              // screen point where the pivot lands
  int pivot_x, pivot_y;  // picture point
  double scale_x, scale_y;
  double angle;          // radians, clockwise on screen
};

// Picture point (u, v) lands on X = x + cos a*sx*(u-p) - sin a*sy*(v-q),
// Y = y + sin a*sx*(u-p) + cos a*sy*(v-q). A screen pixel is drawn when its
// centre maps inside the picture and takes the texel under that centre; a
// centre on a texel edge takes the texel after it (the greater u or v).
// Alpha pictures are blended (BlendPixel), others drawn opaque without pure
// black.
// A scale of magnitude below 1/65536 (zero included) draws nothing.
void RasterDraw(const PixelTarget& target, const KitImage& image,
                const PivotDraw& draw);

// One 0xAARRGGBB picture pixel over one back-buffer pixel:
// round(pic*a + dst*(1-a)) per channel with a = alpha/255, halves cannot
// occur since 255 is odd; the result is opaque.
std::uint32_t BlendPixel(std::uint32_t dst, std::uint32_t src);
