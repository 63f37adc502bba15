// What the desktop backend's sdl_*.cpp files share. Platform-internal.
#pragma once

#include <cstdint>

#include "posix/single_instance.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Cursor;

struct FramePacing {
  bool own = false;             // true: no working retrace sync, we wait
  bool rate_known = false;      // the display told its refresh rate
  std::int64_t period_ns = 0;   // one refresh of the display
  std::int64_t origin_ns = 0;   // our own retrace grid starts here
  std::int64_t last_slot = -1;  // grid slot of the last frame shown
  std::int64_t last_return_ns = 0;
  int watched_frames = 0;         // frames in the current vsync check
  std::int64_t watch_start_ns = 0;
  std::int64_t frames_shown = 0;  // for the rate written to the log at the end
  std::int64_t first_frame_ns = 0;
  std::int64_t last_frame_ns = 0;
  std::int64_t shortest_ns = 0;  // between two frames' returns
};

struct SdlKit {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_Cursor* cursor = nullptr;
  OneCopyLock lock;
  bool sdl_up = false;
  bool started = false;
  bool closed = false;
  bool focused = true;  // until the window is told it lost the focus
  bool needs_repaint = false;
  bool cursor_visible = true;
  FramePacing pacing;
};

SdlKit& TheSdlKit();

// Uploads the back buffer and presents it, without pacing. 0 or -1 (logged).
int SdlShowBackBuffer(SdlKit& kit);
// Reads the display's refresh rate into the pacing (60 Hz when unknown).
void SdlReadRefreshRate(SdlKit& kit);
// Decides, on a few black frames, whether presents wait for the retrace.
void SdlChoosePacing(SdlKit& kit);
// Writes the frame count and rate of the run to the log.
void SdlLogFrameRate(const SdlKit& kit);
