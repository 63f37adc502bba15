#include "desktop/sdl_screen_saver.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "kit_log.h"
#ifdef _WIN32
#include "windows/desktop_windows.h"
#elif defined(SDL_VIDEO_DRIVER_X11)
#include <dlfcn.h>
#endif

namespace {

#if !defined(_WIN32) && defined(SDL_VIDEO_DRIVER_X11)
// SDL (2.26) lets the screen saver go again only through D-Bus: where no
// screen-saver service answers there (a plain X session), it has suspended
// the X server's own saver and never resumes it. The resume is sent on
// SDL's own connection, which holds the suspension; SDL's next suspend
// takes it again. Where D-Bus did the work, the server ignores it.
void ResumeXScreenSaver(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // Already loaded by SDL; the game itself needs no X library to build.
  static void* const library = dlopen("libXss.so.1", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return;
  using Suspend = void (*)(Display*, Bool);
  const auto suspend = reinterpret_cast<Suspend>(dlsym(library, "XScreenSaverSuspend"));
  if (suspend != nullptr) suspend(info.info.x11.display, False);
}
#endif

}  // namespace

void SdlHoldOffScreenSaver([[maybe_unused]] const SdlKit& kit, bool hold) {
  if (hold) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
#if !defined(_WIN32) && defined(SDL_VIDEO_DRIVER_X11)
    ResumeXScreenSaver(kit.window);
#endif
  }
#ifdef _WIN32
  WindowsDesktopKeepAwake(hold);
#endif
  KitLog("screen saver %s", hold ? "off" : "allowed while the game waits");
}
