// The desktop backend's state, owned by sdl_kit.cpp and handed to the
// other sdl_*.cpp files by reference. Platform-internal.
#pragma once

#include <cstdint>

#include "core/screen_fit.h"
#include "core/step_pacing.h"
#include "core/single_instance.h"
#include "core/sound_queue.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Cursor;

struct FramePacing {
  bool own = false;             // true: no working retrace sync, we wait
  bool rate_known = false;      // the display told its refresh rate
  int display_hz = 0;           // as told, or assumed
  StepClock clock;              // the steps, their retraces, the summary
  int watched_presents = 0;     // presents in the current vsync check
  std::int64_t watch_start_ns = 0;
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
  bool full_screen = false;
  // SDL's button mask of the presses since the last frame: a click shorter
  // than a frame is over before any reading polls it, so the next frame
  // reads the button as held.
  std::uint32_t pressed_since_frame = 0;
  // Space stands in for the left button, for touchpads and for players
  // who cannot hold a mouse button.
  bool space_down = false;
  int scale = 1;        // the window's client area is 640 x 480 times this
  ScreenFit fit;        // where the last frame went in the window
  FramePacing pacing;
  std::uint32_t audio_device = 0;  // SDL's id; 0: no sound
  bool audio_up = false;
  SoundQueue sound_queue;  // locked with the device: its thread drains it
};
