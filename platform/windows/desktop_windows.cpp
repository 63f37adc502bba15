/*
 * Brackets the SDL window's life with Win32 steps: its class is named before it exists, sleep is
 * held off once it is shown, and both are undone at the end.
 */
#include "windows/desktop_windows.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include "kit_log.h"

// The one-copy lock finds a running game's window by this class name.
void WindowsDesktopBeforeVideo(const char* caption) {
  // SDL registers its own class name unless one is registered first.
  if (SDL_RegisterApp(caption, 0, nullptr) != 0) {
    KitLog("cannot name the window class: %s", SDL_GetError());
  }
}

void WindowsDesktopWindowShown(SDL_Window* window) {
  // SDL checks the version field, so it must be set before the query below.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  RECT client{};
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WINDOWS &&
      GetClientRect(info.info.win.window, &client)) {
    KitLog("client area %ldx%ld", client.right - client.left, client.bottom - client.top);
  } else {
    KitLog("cannot read the client area: %s", SDL_GetError());
  }
  WindowsDesktopKeepAwake(true);
}

void WindowsDesktopKeepAwake(bool awake) {
  // ES_CONTINUOUS: in force until changed, not only for this call.
  const EXECUTION_STATE wanted =
      awake ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED : ES_CONTINUOUS;
  // The call returns the previous state, so zero means failure.
  if (SetThreadExecutionState(wanted) == 0) {
    KitLog("cannot %s (error %lu)", awake ? "keep the display on" : "let the system sleep",
           GetLastError());
  }
}

void WindowsDesktopEnded() {
  SetThreadExecutionState(ES_CONTINUOUS);
  SDL_UnregisterApp();
}
