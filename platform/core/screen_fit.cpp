#include "core/screen_fit.h"

#include <algorithm>

#include "core/back_buffer.h"

namespace {

// Rounds towards minus infinity, so that the pixels just left of or above
// the picture map to -1 and not to 0.
int FloorDivide(int value, int divisor) {
  const int quotient = value / divisor;
  return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

}  // namespace

ScreenFit FitBackBuffer(int width, int height) {
  ScreenFit fit;
  fit.scale = std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
  fit.left = (width - kScreenWidth * fit.scale) / 2;
  fit.top = (height - kScreenHeight * fit.scale) / 2;
  return fit;
}

void WindowToBackBuffer(const ScreenFit& fit, int x, int y, int* buffer_x,
                        int* buffer_y) {
  *buffer_x = FloorDivide(x - fit.left, fit.scale);
  *buffer_y = FloorDivide(y - fit.top, fit.scale);
}
