#include "desktop/sdl_mouse.h"

#include <SDL.h>

#include "kit_mouse.h"

void SdlReadMousePosition(const SdlKit& kit, int* x, int* y) {
  // The global state works with or without the focus and outside the
  // window; the window position is that of its client area.
  int screen_x = 0, screen_y = 0, window_x = 0, window_y = 0;
  int width = 0, height = 0;
  SDL_GetGlobalMouseState(&screen_x, &screen_y);
  SDL_GetWindowPosition(kit.window, &window_x, &window_y);
  SDL_GetWindowSize(kit.window, &width, &height);
  const ScreenFit fit = FitBackBuffer(width, height);
  WindowToBackBuffer(fit, screen_x - window_x, screen_y - window_y, x, y);
}

int SdlReadMouseButtons(const SdlKit& kit) {
  const Uint32 state = SDL_GetGlobalMouseState(nullptr, nullptr) |
                       kit.pressed_since_frame |
                       (kit.space_down ? SDL_BUTTON_LMASK : 0u);
  // SDL numbers the middle button before the right one; the kit's mask
  // has right in bit 1 and middle in bit 2.
  int mask = 0;
  if (state & SDL_BUTTON_LMASK) mask |= kMouseLeft;
  if (state & SDL_BUTTON_RMASK) mask |= kMouseRight;
  if (state & SDL_BUTTON_MMASK) mask |= kMouseMiddle;
  if (state & SDL_BUTTON_X1MASK) mask |= kMouseBack;
  if (state & SDL_BUTTON_X2MASK) mask |= kMouseForward;
  return mask;
}

void SdlApplyKeyToButtons(SdlKit& kit, const SDL_KeyboardEvent& key) {
  if (key.keysym.sym != SDLK_SPACE || key.repeat != 0) return;
  kit.space_down = key.state == SDL_PRESSED;
  if (kit.space_down) kit.pressed_since_frame |= SDL_BUTTON_LMASK;
}
