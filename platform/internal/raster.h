// The software rasteriser behind DrawImagePivot and DrawImagePivotXY: a pure
// function of its arguments, so tests and benchmarks call it directly.
#pragma once

#include "back_buffer.h"
#include "image_store.h"

struct PivotDraw {
  int x, y;              // screen point where the pivot lands
  int pivot_x, pivot_y;  // picture point
  double scale_x, scale_y;
  double angle;          // radians, clockwise on screen
};

// Nearest-neighbour sampling at pixel centres, alpha blending (or the black
// key for pictures without alpha), clipped to the target.
void RasterDraw(const PixelTarget& target, const KitImage& image,
                const PivotDraw& draw);
