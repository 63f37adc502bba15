// Showing the 640 x 480 back buffer in a larger window or screen: whole
// multiples only, nearest neighbour, centred with black borders. Pure.
// Platform-internal.
#pragma once

struct ScreenFit {
  int scale = 1;  // window pixels per back-buffer pixel, each way
  int left = 0;   // where the picture's top-left corner lands in the window
  int top = 0;
};

// The largest whole scale that fits an output of width x height (at least
// 1, so a too small output crops rather than shows nothing), centred.
ScreenFit FitBackBuffer(int width, int height);
// The back-buffer pixel under window pixel (x, y). Outside the picture
// (borders, or beyond the window) the answer lies outside 0..639 x 0..479
// in the same direction, as the mouse is not limited to the window.
void WindowToBackBuffer(const ScreenFit& fit, int x, int y, int* buffer_x,
                        int* buffer_y);
