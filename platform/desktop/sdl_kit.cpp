// The desktop backend's lifetime: one-copy check, window, renderer, and
// their release; and the kit's entry points, which hand the one SdlKit to
// the other sdl_*.cpp files.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codecs/library_versions.h"
#include "core/back_buffer.h"
#include "core/kit_core.h"
#include "core/mouse_recorder.h"
#include "core/sound_settings.h"
#include "desktop/sdl_audio.h"
#include "desktop/sdl_mouse.h"
#include "desktop/sdl_present.h"
#include "desktop/sdl_pump.h"
#include "desktop/sdl_state.h"
#include "kit_lifetime.h"
#include "kit_log.h"
#include "kit_mouse.h"
#include "core/file_places.h"
#ifdef _WIN32
#include "windows/desktop_windows.h"
#endif

namespace {
SdlKit kit;

// Releases whatever a start made, in reverse order; safe on a partial start.
void TearDown() {
  SdlCloseAudio(kit);
  if (kit.texture != nullptr) SDL_DestroyTexture(kit.texture);
  if (kit.renderer != nullptr) SDL_DestroyRenderer(kit.renderer);
  if (kit.window != nullptr) SDL_DestroyWindow(kit.window);
  if (kit.cursor != nullptr) SDL_FreeCursor(kit.cursor);
  if (kit.sdl_up) {
    SDL_EnableScreenSaver();
    SDL_Quit();
#ifdef _WIN32
    WindowsDesktopEnded();
#endif
  }
  ReleaseOneCopyLock(kit.lock);
  kit = SdlKit{};
}

// A start that cannot go on: the reason to the log and one line to stderr.
int FailStart(const char* reason) {
  KitLog("StartKit failed: %s", reason);
  std::fprintf(stderr, "pelora: cannot start: %s\n", reason);
  TearDown();
  KitLogClose();
  return -1;
}

// FailStart with the reason SDL gives for what failed.
int FailStartSdl(const char* what) {
  char reason[512];
  std::snprintf(reason, sizeof reason, "%s: %s", what, SDL_GetError());
  return FailStart(reason);
}

// The one-copy check, before Log.txt is touched: a refused copy must not
// wipe the log of the copy that runs. -1 (said on stderr only) when another
// copy runs.
int TakeOneCopyLock(const char* caption) {
  kit.lock = AcquireOneCopyLock(caption, std::getenv("XDG_RUNTIME_DIR"),
                                std::getenv("HOME"));
  switch (kit.lock.result) {
    case OneCopyResult::kAcquired:
      KitLog("one-copy lock held: %s", kit.lock.path);
      return 0;
    case OneCopyResult::kHeld:
      std::fprintf(stderr, "pelora: cannot start: another copy of \"%s\" is "
                   "already running (lock %s)\n", caption, kit.lock.path);
      KitLogClose();
      TearDown();
      return -1;
    case OneCopyResult::kUnavailable:
      KitLog("no safe place for the one-copy lock: going on without it");
      return 0;
  }
  return 0;
}

// The renderer: retrace-synchronised where the system offers it, else the
// software one.
SDL_Renderer* MakeRenderer() {
  SDL_Renderer* renderer = SDL_CreateRenderer(
      kit.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer != nullptr) return renderer;
  KitLog("no accelerated renderer (%s); trying the software one",
         SDL_GetError());
  return SDL_CreateRenderer(kit.window, -1, SDL_RENDERER_SOFTWARE);
}

// Window, renderer, texture and cursor; -1 (after FailStart) on failure.
int MakeWindow(const char* caption) {
  // Fixed size without SDL_WINDOW_RESIZABLE: no resizing, no maximise box.
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (kit.full_screen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  kit.window = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                kScreenWidth * kit.scale, kScreenHeight * kit.scale,
                                flags);
  if (kit.window == nullptr) return FailStartSdl("cannot make the window");
  kit.renderer = MakeRenderer();
  if (kit.renderer == nullptr) return FailStartSdl("cannot make a renderer");
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(kit.renderer, &info) == 0) {
    KitLog("renderer %s%s%s", info.name,
           (info.flags & SDL_RENDERER_SOFTWARE) ? ", software" : "",
           (info.flags & SDL_RENDERER_PRESENTVSYNC) ? ", vsync" : "");
  }
  kit.texture = SDL_CreateTexture(kit.renderer, SDL_PIXELFORMAT_ARGB8888,
                                  SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                  kScreenHeight);
  if (kit.texture == nullptr) return FailStartSdl("cannot make the texture");
  if (SDL_SetTextureBlendMode(kit.texture, SDL_BLENDMODE_NONE) != 0) {
    KitLog("cannot switch blending off: %s", SDL_GetError());
  }
  kit.cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  if (kit.cursor != nullptr) {
    SDL_SetCursor(kit.cursor);
  } else {
    KitLog("no arrow cursor: %s", SDL_GetError());
  }
  SDL_ShowCursor(kit.cursor_visible ? SDL_ENABLE : SDL_DISABLE);
  // Black before and right after it is shown: X leaves a new window's
  // contents undefined until something is drawn.
  if (SDL_SetRenderDrawColor(kit.renderer, 0, 0, 0, 255) != 0 ||
      SDL_RenderClear(kit.renderer) != 0) {
    KitLog("cannot clear the window: %s", SDL_GetError());
  }
  SDL_RenderPresent(kit.renderer);
  SDL_ShowWindow(kit.window);
  SDL_RaiseWindow(kit.window);
  SDL_RenderClear(kit.renderer);
  SDL_RenderPresent(kit.renderer);
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(kit.window, &x, &y);
  SDL_GetWindowSize(kit.window, &width, &height);
  KitLog("window \"%s\" %dx%d at (%d, %d), scale %d%s", caption, width, height, x, y,
         kit.scale, kit.full_screen ? ", full screen" : "");
  return 0;
}

}  // namespace

int StartKit() {
  if (kit.started) return 0;
  const KitSettings& settings = KitCurrentSettings();
  const char* caption = settings.caption;
  KitLogHold();
  const FileFacts facts = SettleFilePlaces("pelora");
  if (TakeOneCopyLock(caption) != 0) return -1;
  KitLogOpen();
  SDL_version linked;
  SDL_GetVersion(&linked);
  char sdl_version[32];
  std::snprintf(sdl_version, sizeof sdl_version, "SDL %d.%d.%d", linked.major,
                linked.minor, linked.patch);
  LogVersions(caption, sdl_version);
  LogFilePlaces(facts);
  KitLog("starting the kit for \"%s\"", caption);
  kit.scale = settings.scale;
  kit.full_screen = settings.full_screen != 0 || settings.windowed == 0;

#ifdef _WIN32
  WindowsDesktopBeforeVideo(caption);
#else
  // With no display named at all, say so before SDL's probing prints the
  // display libraries' own complaints.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
      std::getenv("SDL_VIDEODRIVER") == nullptr) {
    return FailStart("no display (DISPLAY and WAYLAND_DISPLAY are not set)");
  }
#endif
  // Exact pixels even if the window ever gets scaled.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return FailStartSdl("no display");
  kit.sdl_up = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  KitLog("video driver %s", driver != nullptr ? driver : "(none)");
  // SDL falls back to these when no display can be reached; nobody would
  // see the window.
  if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
      std::strcmp(driver, "dummy") == 0) {
    return FailStart("no display (DISPLAY and WAYLAND_DISPLAY reach none)");
  }
  SDL_DisableScreenSaver();
  KitLog("screen saver off");

  if (MakeWindow(caption) != 0) return -1;
#ifdef _WIN32
  WindowsDesktopWindowShown(kit.window);
#endif
  // The game takes no text: no input method.
  SDL_StopTextInput();
  SdlReadRefreshRate(kit);
  SdlChoosePacing(kit);
  LoadSoundSettings();
  SdlOpenAudio(kit);

  if (KitCoreStart() != 0) {
    KitCoreEnd();
    return FailStart("cannot make the back buffer");
  }
  kit.started = true;
  KitLog("kit started");
  SayWherePicturesWereSought("pelora", facts);
  return 0;
}

int PumpMessages() {
  if (!kit.started || kit.closed) return -1;
  return SdlPumpEvents(kit);
}

int PresentFrame() {
  KitRecordFrameEnd();  // first: a frame that ran is recorded even unshown
  kit.pressed_since_frame = 0;  // the frame has read them
  if (!kit.started || kit.closed) return -1;
  return SdlPresentStep(kit);
}

int ReadMousePosition(int* x, int* y) {
  int mouse_x = 0, mouse_y = 0;
  if (kit.started) SdlReadMousePosition(kit, &mouse_x, &mouse_y);
  if (x != nullptr) *x = mouse_x;
  if (y != nullptr) *y = mouse_y;
  KitRecordPosition(mouse_x, mouse_y);
  return kit.started ? 0 : -1;
}

int ReadMouseButtons() {
  const int mask = kit.started ? SdlReadMouseButtons(kit) : 0;
  KitRecordButtons(mask);
  return mask;
}

int SetCursorVisible(int visible) {
  kit.cursor_visible = visible != 0;
  if (!kit.sdl_up) return 0;  // applied when the window is made
  if (SDL_ShowCursor(kit.cursor_visible ? SDL_ENABLE : SDL_DISABLE) < 0) {
    KitLog("cannot change the cursor: %s", SDL_GetError());
    return -1;
  }
  return 0;
}

int EndKit() {
  if (kit.started) SdlLogFrameRate(kit);
  KitCoreEnd();
  TearDown();
  KitLog("kit ended; screen saver back on");
  KitLogClose();
  return 0;
}
