// Pictures and drawing into the back buffer. Called by the throw rules (fruit
// pictures) and by presentation/ (the scene).
#pragma once

#include <cstdint>

using ImageHandle = std::int32_t;  // -1: no picture; drawing it draws nothing

struct ScreenRect {
  int left, top, right, bottom;
};

// Reads and decodes a PNG file whole. A new handle for every successful load,
// -1 for a missing, corrupt or oversized file (logged). mode is always 0.
ImageHandle LoadImageFile(const char* path, int mode = 0);
// Fills the back buffer with black; region null means all of it, else the
// part of it from (left, top) up to, not including, (right, bottom).
int ClearScreen(const ScreenRect* region = nullptr);
// Draws the picture scaled and turned (radians, clockwise on screen) about
// its point (pivot_x, pivot_y), which lands on (x, y). transparent is 1 and
// mirror 0 in every call of the game. -1 for a handle that is not a picture.
int DrawImagePivot(int x, int y, int pivot_x, int pivot_y, double scale,
                   double angle, ImageHandle image, int transparent,
                   int mirror);
// As DrawImagePivot with separate scales along the picture's own axes.
int DrawImagePivotXY(int x, int y, int pivot_x, int pivot_y, double scale_x,
                     double scale_y, double angle, ImageHandle image,
                     int transparent, int mirror);
