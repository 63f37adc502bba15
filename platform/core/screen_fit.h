// Showing the 640 x 480 back buffer on a larger or smaller output, centred
// with black bars: a whole multiple (nearest neighbour) where one fills at
// least 90 % of the side that limits, else the largest 4:3 picture that
// fits, smoothly scaled (the art is painted, so a blurred exact fit looks
// better than a small sharp one). Sizes in output (device) pixels. Pure.
// Platform-internal.
#pragma once

struct ScreenFit {
  int left = 0;  // where the picture's top-left corner lands in the output
  int top = 0;
  int width = 640;  // the picture's size in the output
  int height = 480;
  bool smooth = false;  // false: a whole multiple, shown nearest neighbour
  int scale = 1;        // that multiple; 0 for a smooth fit
};

// The fit for an output of width x height pixels. An output with no area
// gets the picture unscaled at its corner, so the mapping stays defined.
ScreenFit FitBackBuffer(int width, int height);
// The back-buffer pixel under output pixel (x, y): floor((x - left) * 640 /
// width), likewise for y. Outside the picture (bars, or beyond the window)
// the answer lies outside 0..639 x 0..479 in the same direction, as the
// mouse is not limited to the window.
void WindowToBackBuffer(const ScreenFit& fit, int x, int y, int* buffer_x,
                        int* buffer_y);
