// Window events, and the pause while the window is not active.
#include "desktop/sdl_pump.h"

#include <SDL.h>

#include "core/mouse_recorder.h"
#include "desktop/sdl_audio.h"
#include "desktop/sdl_mouse.h"
#include "desktop/sdl_present.h"
#include "desktop/sdl_screen_saver.h"
#include "kit_log.h"
#include "kit_sound.h"

namespace {

constexpr Uint32 kPauseIdleMs = 25;

// Active: not minimised or hidden, and not told that the focus went
// elsewhere. Without a window manager no focus event may ever come, so the
// window counts as focused until it hears otherwise.
bool IsActive(const SdlKit& kit) {
  Uint32 flags = SDL_GetWindowFlags(kit.window);
  return kit.focused &&
         (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

void HandleWindowEvent(SdlKit& kit, const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      if (!kit.closed) KitLog("window closed");
      kit.closed = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (kit.focused) KitLog("focus lost: the game waits");
      kit.focused = false;
      kit.space_down = false;  // its release goes to another window
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (!kit.focused) KitLog("focus regained");
      kit.focused = true;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      KitLog("window minimised: the game waits");
      break;
    case SDL_WINDOWEVENT_RESTORED:
      KitLog("window restored");
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      kit.needs_repaint = true;
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      SdlReadRefreshRate(kit);
      break;
    default:
      break;
  }
}

// Text and mouse events are ignored, but for the presses: the mouse is
// polled, and a press is kept for the next frame's readings. Space is the
// left button; F11 switches to full screen and back, M mutes and unmutes;
// no other key does anything.
void HandleEvent(SdlKit& kit, const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      kit.pressed_since_frame |= SDL_BUTTON(event.button.button);
      break;
    case SDL_KEYUP:
      SdlApplyKeyToButtons(kit, event.key);
      break;
    case SDL_KEYDOWN:
      SdlApplyKeyToButtons(kit, event.key);
      if (event.key.keysym.sym == SDLK_F11 && event.key.repeat == 0 &&
          event.key.windowID == SDL_GetWindowID(kit.window)) {
        SdlToggleFullScreen(kit);
      }
      if (event.key.keysym.sym == SDLK_m && event.key.repeat == 0 &&
          event.key.windowID == SDL_GetWindowID(kit.window)) {
        ToggleSoundMuted();
      }
      break;
    case SDL_QUIT:  // the last window's close, SIGINT or SIGTERM
      if (!kit.closed) KitLog("quit requested");
      kit.closed = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.windowID == SDL_GetWindowID(kit.window)) {
        HandleWindowEvent(kit, event.window);
      }
      break;
    case SDL_DISPLAYEVENT:
      SdlReadRefreshRate(kit);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      kit.needs_repaint = true;
      break;
    default:
      break;
  }
}

// A copy refused by the one-copy lock asked us to come to the front, so the
// player sees why no new window opened (Windows: the refused copy raises
// this window itself, and no call comes).
void AnswerRefusedCopy(SdlKit& kit) {
  if (!OneCopyPoked(kit.lock)) return;
  if (SDL_GetWindowFlags(kit.window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(kit.window);
  SDL_RaiseWindow(kit.window);
  KitLog("started again: the running window comes to the front");
}

void HandleWaitingEvents(SdlKit& kit) {
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) HandleEvent(kit, event);
  AnswerRefusedCopy(kit);
}

}  // namespace

void SdlToggleFullScreen(SdlKit& kit) {
  const bool full = !kit.full_screen;
  if (SDL_SetWindowFullscreen(kit.window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    KitLog("cannot switch %s full screen: %s", full ? "to" : "from", SDL_GetError());
    return;
  }
  kit.full_screen = full;
  kit.needs_repaint = true;
  int width = 0, height = 0;
  SDL_GetWindowSize(kit.window, &width, &height);
  KitLog("%s: %dx%d", full ? "full screen" : "back in the window", width, height);
}

int SdlPumpEvents(SdlKit& kit) {
  HandleWaitingEvents(kit);
  if (kit.closed || IsActive(kit)) return kit.closed ? -1 : 0;
  // A pause may last until the game is killed: what was recorded goes out.
  KitRecordFlush();
  SdlPauseAudio(kit);
  SdlHoldOffScreenSaver(kit, false);
  // Paused: no frame runs until the window is active again. The back
  // buffer still holds the last frame, since the next one begins after us.
  while (!kit.closed && !IsActive(kit)) {
    kit.pacing.clock.paused = true;  // the frame-rate summary leaves this out
    if (kit.needs_repaint) SdlShowBackBuffer(kit);
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kPauseIdleMs) == 1) {
      HandleEvent(kit, event);
      HandleWaitingEvents(kit);
    } else {
      AnswerRefusedCopy(kit);
    }
  }
  if (kit.closed) return -1;
  SdlHoldOffScreenSaver(kit, true);
  return 0;
}
