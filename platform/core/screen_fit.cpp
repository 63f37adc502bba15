#include "core/screen_fit.h"

#include <cstdint>

#include "core/back_buffer.h"

namespace {

// A whole multiple must fill this share of the limiting side, in tenths.
constexpr std::int64_t kWholeShareTenths = 9;

// Rounds towards minus infinity, so that the pixels just left of or above
// the picture map to -1 and not to 0.
std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1
                                                                : quotient;
}

int MapAxis(int position, int start, int size, int buffer_size) {
  return static_cast<int>(
      FloorDivide(static_cast<std::int64_t>(position - start) * buffer_size, size));
}

}  // namespace

ScreenFit FitBackBuffer(int width, int height) {
  ScreenFit fit;
  if (width <= 0 || height <= 0) return fit;
  // Integers throughout, so that a size on the edge of a rule falls the
  // same way on every machine.
  const std::int64_t w = width, h = height;
  const bool width_limits = w * kScreenHeight <= h * kScreenWidth;
  const std::int64_t side = width_limits ? w : h;
  const std::int64_t unit = width_limits ? kScreenWidth : kScreenHeight;
  const std::int64_t whole = side / unit;
  if (whole >= 1 && whole * unit * 10 >= side * kWholeShareTenths) {
    fit.scale = static_cast<int>(whole);
    fit.width = static_cast<int>(whole * kScreenWidth);
    fit.height = static_cast<int>(whole * kScreenHeight);
  } else {
    fit.smooth = true;
    fit.scale = 0;
    // The limiting side filled; the other rounded down so the picture fits.
    fit.width = width_limits ? width : static_cast<int>(h * kScreenWidth / kScreenHeight);
    fit.height = width_limits ? static_cast<int>(w * kScreenHeight / kScreenWidth) : height;
    if (fit.width < 1) fit.width = 1;
    if (fit.height < 1) fit.height = 1;
  }
  fit.left = (width - fit.width) / 2;
  fit.top = (height - fit.height) / 2;
  return fit;
}

void WindowToBackBuffer(const ScreenFit& fit, int x, int y, int* buffer_x,
                        int* buffer_y) {
  *buffer_x = MapAxis(x, fit.left, fit.width, kScreenWidth);
  *buffer_y = MapAxis(y, fit.top, fit.height, kScreenHeight);
}
