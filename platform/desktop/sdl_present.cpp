// Showing the back buffer, and the pace of the frames.
//
// Pacing: the game runs one step per frame, so its speed is the display's
// refresh rate. Where the renderer's presents wait for the vertical retrace
// (PRESENTVSYNC that really blocks) that wait is the only pacing: adding a
// clock of our own on top would drift against the display's true rate and
// now and then miss a retrace. Where they do not wait (software renderer,
// virtual displays, drivers that ignore the swap interval) we keep our own
// retrace: a grid of absolute deadlines one refresh period apart, and each
// frame returns at the first grid time after its present that no earlier
// frame used. Like a real retrace this never lets the game run faster than
// the display, never drifts (deadlines are absolute), and after a long frame
// or a pause it waits for the next slot instead of catching up, so no frame
// is skipped or doubled. Missing sync is detected from the renderer's flags,
// from a display that tells no refresh rate (Xvfb's fake retrace runs at
// about 63 Hz), from a few black frames timed at start-up, and by watching
// the frames of the run.
#include <SDL.h>
#include <time.h>

#include <cerrno>

#include "core/back_buffer.h"
#include "desktop/sdl_state.h"
#include "kit_lifetime.h"
#include "kit_log.h"

namespace {

constexpr int kAssumedHz = 60;
constexpr int kMinHz = 24;  // outside this a reported rate is not believed
constexpr int kMaxHz = 500;
constexpr int kProbeFrames = 6;
constexpr int kWatchFrames = 180;
constexpr std::int64_t kNsPerSecond = 1000000000;

std::int64_t NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

void SleepUntil(std::int64_t deadline_ns) {
  timespec until;
  until.tv_sec = static_cast<time_t>(deadline_ns / kNsPerSecond);
  until.tv_nsec = static_cast<long>(deadline_ns % kNsPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) ==
         EINTR) {
  }
}

// From now on our own grid paces the frames; the renderer's sync, if any, is
// switched off so that its waits cannot beat against ours.
void UseOwnPacing(SdlKit& kit, const char* why) {
  FramePacing& pacing = kit.pacing;
  if (kit.renderer != nullptr && SDL_RenderSetVSync(kit.renderer, 0) != 0) {
    KitLog("cannot switch the renderer's vsync off: %s", SDL_GetError());
  }
  pacing.own = true;
  pacing.last_slot = -1;  // the grid starts at the next frame
  KitLog("no retrace sync (%s): pacing frames at %.2f Hz ourselves", why,
         static_cast<double>(kNsPerSecond) / static_cast<double>(pacing.period_ns));
}

// With working sync kWatchFrames frames take as many periods, less the two
// or three a driver may queue; clearly less time means the presents wait for
// something faster than this display.
void WatchRetraceSync(SdlKit& kit, std::int64_t now) {
  FramePacing& pacing = kit.pacing;
  if (pacing.watched_frames == 0) pacing.watch_start_ns = now;
  if (++pacing.watched_frames <= kWatchFrames) return;
  std::int64_t elapsed = now - pacing.watch_start_ns;
  pacing.watched_frames = 0;
  if (elapsed * 100 < pacing.period_ns * kWatchFrames * 97) {
    UseOwnPacing(kit, "frames came faster than the display refreshes");
  }
}

// Returns at our own next retrace; or, with working sync, just watches.
void PaceFrame(SdlKit& kit) {
  FramePacing& pacing = kit.pacing;
  std::int64_t now = NowNs();
  std::int64_t returns_at = now;
  if (!pacing.own) {
    WatchRetraceSync(kit, now);
  } else if (pacing.last_slot < 0) {
    pacing.origin_ns = now;
    pacing.last_slot = 0;
  } else {
    std::int64_t slot =
        (now - pacing.origin_ns + pacing.period_ns - 1) / pacing.period_ns;
    if (slot <= pacing.last_slot) slot = pacing.last_slot + 1;
    returns_at = pacing.origin_ns + slot * pacing.period_ns;
    SleepUntil(returns_at);
    pacing.last_slot = slot;
  }
  if (pacing.frames_shown++ == 0) {
    pacing.first_frame_ns = returns_at;
  } else if (pacing.shortest_ns == 0 ||
             returns_at - pacing.last_frame_ns < pacing.shortest_ns) {
    pacing.shortest_ns = returns_at - pacing.last_frame_ns;
  }
  pacing.last_frame_ns = returns_at;
}

}  // namespace

int SdlShowBackBuffer(SdlKit& kit) {
  static bool failure_logged = false;  // once, not sixty times a second
  PixelTarget buffer = KitBackBuffer();
  if (buffer.pixels == nullptr) return -1;
  int pitch = buffer.stride * static_cast<int>(sizeof *buffer.pixels);
  if (SDL_UpdateTexture(kit.texture, nullptr, buffer.pixels, pitch) != 0 ||
      SDL_RenderCopy(kit.renderer, kit.texture, nullptr, nullptr) != 0) {
    if (!failure_logged) KitLog("cannot show the frame: %s", SDL_GetError());
    failure_logged = true;
    return -1;
  }
  SDL_RenderPresent(kit.renderer);
  kit.needs_repaint = false;
  return 0;
}

void SdlReadRefreshRate(SdlKit& kit) {
  int hz = 0;
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(kit.window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) {
    hz = mode.refresh_rate;
  }
  kit.pacing.rate_known = hz >= kMinHz && hz <= kMaxHz;
  if (kit.pacing.rate_known) {
    KitLog("display refresh rate %d Hz", hz);
  } else {
    KitLog("display refresh rate unknown (%d): %d Hz assumed", hz, kAssumedHz);
    hz = kAssumedHz;
  }
  if (kit.pacing.period_ns != kNsPerSecond / hz) {
    kit.pacing.period_ns = kNsPerSecond / hz;
    kit.pacing.last_slot = -1;  // a new grid for the new period
  }
  // A display that tells no rate has no retrace we could trust (Xvfb fakes
  // one at about 63 Hz).
  if (!kit.pacing.rate_known && !kit.pacing.own && kit.started) {
    UseOwnPacing(kit, "display without a refresh rate");
  }
}

void SdlChoosePacing(SdlKit& kit) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(kit.renderer, &info) != 0) {
    UseOwnPacing(kit, "renderer unknown");
    return;
  }
  if (info.flags & SDL_RENDERER_SOFTWARE) {
    UseOwnPacing(kit, "software renderer");
    return;
  }
  if ((info.flags & SDL_RENDERER_PRESENTVSYNC) == 0) {
    UseOwnPacing(kit, "renderer without vsync");
    return;
  }
  if (!kit.pacing.rate_known) {
    UseOwnPacing(kit, "display without a refresh rate");
    return;
  }
  // Black frames: a driver may queue two or three without waiting, so six
  // presents that wait take at least three periods.
  std::int64_t start = NowNs();
  for (int i = 0; i < kProbeFrames; ++i) {
    SDL_RenderClear(kit.renderer);
    SDL_RenderPresent(kit.renderer);
  }
  std::int64_t elapsed = NowNs() - start;
  KitLog("%d black frames took %.1f ms", kProbeFrames,
         static_cast<double>(elapsed) / 1e6);
  if (elapsed < 3 * kit.pacing.period_ns) {
    UseOwnPacing(kit, "presents do not wait");
  } else {
    KitLog("presents wait for the retrace");
  }
}

void SdlLogFrameRate(const SdlKit& kit) {
  const FramePacing& pacing = kit.pacing;
  double seconds =
      static_cast<double>(pacing.last_frame_ns - pacing.first_frame_ns) / 1e9;
  if (pacing.frames_shown < 2 || seconds <= 0) return;
  KitLog("%lld frames in %.2f s: %.2f frames per second, shortest frame "
         "%.2f ms (%s pacing)",
         static_cast<long long>(pacing.frames_shown), seconds,
         static_cast<double>(pacing.frames_shown - 1) / seconds,
         static_cast<double>(pacing.shortest_ns) / 1e6,
         pacing.own ? "own" : "retrace");
}

int PresentFrame() {
  SdlKit& kit = TheSdlKit();
  if (!kit.started || kit.closed) return -1;
  int result = SdlShowBackBuffer(kit);
  // Paced even when showing failed, so that the game never races.
  PaceFrame(kit);
  return result;
}
