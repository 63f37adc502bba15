// Polled mouse reading for the desktop backend.
#include <SDL.h>

#include "core/back_buffer.h"
#include "core/mouse_recorder.h"
#include "desktop/sdl_state.h"
#include "kit_mouse.h"

namespace {
constexpr int kMouseX1 = 1 << 3;
constexpr int kMouseX2 = 1 << 4;
}  // namespace

int ReadMousePosition(int* x, int* y) {
  SdlKit& kit = TheSdlKit();
  int mouse_x = 0;
  int mouse_y = 0;
  int result = -1;
  if (kit.started) {
    // The global state works with or without the focus and outside the
    // window; the window position is that of its client area.
    int screen_x = 0, screen_y = 0, window_x = 0, window_y = 0;
    int width = 0, height = 0;
    SDL_GetGlobalMouseState(&screen_x, &screen_y);
    SDL_GetWindowPosition(kit.window, &window_x, &window_y);
    SDL_GetWindowSize(kit.window, &width, &height);
    mouse_x = screen_x - window_x;
    mouse_y = screen_y - window_y;
    // Back-buffer pixels should the window ever not be 640 x 480.
    if (width > 0 && width != kScreenWidth) {
      mouse_x = mouse_x * kScreenWidth / width;
    }
    if (height > 0 && height != kScreenHeight) {
      mouse_y = mouse_y * kScreenHeight / height;
    }
    result = 0;
  }
  if (x != nullptr) *x = mouse_x;
  if (y != nullptr) *y = mouse_y;
  KitRecordPosition(mouse_x, mouse_y);
  return result;
}

int ReadMouseButtons() {
  if (!TheSdlKit().started) return 0;
  Uint32 state = SDL_GetGlobalMouseState(nullptr, nullptr);
  // SDL numbers the middle button before the right one; the kit's mask
  // has right in bit 1 and middle in bit 2.
  int mask = 0;
  if (state & SDL_BUTTON_LMASK) mask |= kMouseLeft;
  if (state & SDL_BUTTON_RMASK) mask |= kMouseRight;
  if (state & SDL_BUTTON_MMASK) mask |= kMouseMiddle;
  if (state & SDL_BUTTON_X1MASK) mask |= kMouseX1;
  if (state & SDL_BUTTON_X2MASK) mask |= kMouseX2;
  KitRecordButtons(mask);
  return mask;
}
