// The page sizes its canvas by the same rule the desktop's full screen uses
// (core/screen_fit.h), asked from JavaScript: Module._pelora_fit(width,
// height) with the page's size in device pixels returns a pointer to six
// int32 values: left, top, width, height, smooth (0 or 1) and the whole
// multiple (0 when smooth). The values stay until the next call.
#include <emscripten/emscripten.h>

#include "core/screen_fit.h"

namespace {
int last_fit[6];
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const int* pelora_fit(int width, int height) {
  const ScreenFit fit = FitBackBuffer(width, height);
  last_fit[0] = fit.left;
  last_fit[1] = fit.top;
  last_fit[2] = fit.width;
  last_fit[3] = fit.height;
  last_fit[4] = fit.smooth ? 1 : 0;
  last_fit[5] = fit.scale;
  return last_fit;
}
