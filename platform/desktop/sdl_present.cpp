// Showing the back buffer, and the pace of the steps.
//
// The game counts every motion in steps and was made for 60 a second, so
// each step is shown at the retrace nearest its 1/60 s slot
// (core/step_pacing.h): on a 60 Hz display that is every retrace, as
// always; on a 144 Hz one every second or third. Between two steps the
// previous picture is shown again, so the presents that wait for the
// retrace stay the clock. On a display slower than 60 Hz some retraces run
// two steps and show only the second.
//
// Where presents do not wait for the retrace (software renderer, virtual
// displays, drivers that ignore the swap interval) we keep our own retrace:
// a grid one refresh period apart, from the first step's time. Like a real
// retrace it never lets the game run fast and never drifts, and after a
// long frame or a pause the next step waits for the next grid time instead
// of catching up. Missing sync is detected from the renderer's flags, from a
// display that tells no refresh rate (Xvfb's fake retrace runs at about
// 63 Hz), from a few black frames timed at start-up, and by watching the
// presents of the run.
#include "desktop/sdl_present.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "core/back_buffer.h"
#include "kit_log.h"

namespace {

constexpr int kAssumedHz = 60;
constexpr int kMinHz = 24;  // outside this a reported rate is not believed
constexpr int kMaxHz = 500;
constexpr int kProbeFrames = 6;
constexpr int kWatchPresents = 180;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SleepUntil(std::int64_t deadline_ns) {
#ifdef _WIN32
  // Windows sleeps in whole ticks of its timer, so a sleep to the deadline
  // can overshoot it by a tick: whole milliseconds of sleep (SDL has the
  // timer tick every millisecond), then yield to the end.
  for (;;) {
    const std::int64_t left = deadline_ns - NowNs();
    if (left <= 0) return;
    SDL_Delay(left > 2000000 ? static_cast<Uint32>((left - 1000000) / 1000000) : 0);
  }
#else
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::nanoseconds(deadline_ns))));
#endif
}

double Milliseconds(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

// From now on our own grid paces the steps; the renderer's sync, if any, is
// switched off so that its waits cannot beat against ours.
void UseOwnPacing(SdlKit& kit, const char* why) {
  if (kit.renderer != nullptr && SDL_RenderSetVSync(kit.renderer, 0) != 0) {
    KitLog("cannot switch the renderer's vsync off: %s", SDL_GetError());
  }
  kit.pacing.own = true;
  KitLog("no retrace sync (%s): pacing a %.2f Hz retrace ourselves", why,
         static_cast<double>(kNsPerSecond) /
             static_cast<double>(kit.pacing.clock.period_ns));
}

// With working sync kWatchPresents presents take as many periods, less the
// two or three a driver may queue; clearly less time means the presents
// wait for something faster than this display.
void WatchRetraceSync(SdlKit& kit, std::int64_t now) {
  FramePacing& pacing = kit.pacing;
  if (pacing.watched_presents == 0) pacing.watch_start_ns = now;
  if (++pacing.watched_presents <= kWatchPresents) return;
  const std::int64_t elapsed = now - pacing.watch_start_ns;
  pacing.watched_presents = 0;
  if (elapsed * 100 < pacing.clock.period_ns * kWatchPresents * 97) {
    UseOwnPacing(kit, "frames came faster than the display refreshes");
  }
}

// Shows what the texture holds, scaled and centred with black bars: whole
// multiples pixel for pixel, other sizes smoothly.
int ShowTexture(SdlKit& kit) {
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(kit.renderer, &width, &height) != 0) {
    width = kScreenWidth * kit.scale;
    height = kScreenHeight * kit.scale;
  }
  const ScreenFit fit = FitBackBuffer(width, height);
  if (fit.smooth != kit.fit.smooth &&
      SDL_SetTextureScaleMode(kit.texture, fit.smooth ? SDL_ScaleModeLinear
                                                      : SDL_ScaleModeNearest) != 0) {
    KitLog("cannot change the picture's scaling: %s", SDL_GetError());
  }
  if (fit.left != kit.fit.left || fit.top != kit.fit.top || fit.width != kit.fit.width ||
      fit.height != kit.fit.height) {
    KitLog("picture %dx%d at (%d, %d) of %dx%d, %s", fit.width, fit.height, fit.left,
           fit.top, width, height, fit.smooth ? "smoothly scaled" : "whole pixels");
  }
  kit.fit = fit;
  const SDL_Rect where{fit.left, fit.top, fit.width, fit.height};
  if (SDL_SetRenderDrawColor(kit.renderer, 0, 0, 0, 255) != 0 ||
      SDL_RenderClear(kit.renderer) != 0 ||
      SDL_RenderCopy(kit.renderer, kit.texture, nullptr, &where) != 0) {
    return -1;
  }
  SDL_RenderPresent(kit.renderer);
  return 0;
}

// Presents that wait for the retrace: the previous step stays on screen
// for the retraces before this one's.
std::int64_t ShowOnRetrace(SdlKit& kit, int retraces, int& result) {
  const StepClock& clock = kit.pacing.clock;
  // Retraces that went by while the frame was made count too.
  if (clock.last_shown_ns >= 0) {
    retraces -= static_cast<int>((NowNs() - clock.last_shown_ns) / clock.period_ns);
  }
  for (int held = 1; held < retraces && !kit.pacing.own; ++held) {
    ShowTexture(kit);
    WatchRetraceSync(kit, NowNs());
  }
  result = SdlShowBackBuffer(kit);
  const std::int64_t now = NowNs();
  WatchRetraceSync(kit, now);
  return now;
}

// Our own retrace: the step shows at its grid time, or at the first grid
// time still to come when its frame ran late.
std::int64_t ShowOnOwnGrid(SdlKit& kit, int retraces, int& result) {
  const StepClock& clock = kit.pacing.clock;
  const std::int64_t now = NowNs();
  if (clock.last_shown_ns < 0) {
    result = SdlShowBackBuffer(kit);
    return now;
  }
  std::int64_t due = clock.last_shown_ns + retraces * clock.period_ns;
  if (due < now) {
    const std::int64_t behind = now - clock.last_shown_ns;
    due = clock.last_shown_ns +
          (behind + clock.period_ns - 1) / clock.period_ns * clock.period_ns;
  }
  SleepUntil(due);
  result = SdlShowBackBuffer(kit);
  return due;
}

}  // namespace

int SdlShowBackBuffer(SdlKit& kit) {
  static bool failure_logged = false;  // once, not sixty times a second
  const PixelTarget buffer = KitBackBuffer();
  if (buffer.pixels == nullptr) return -1;
  const int pitch = buffer.stride * static_cast<int>(sizeof *buffer.pixels);
  if (SDL_UpdateTexture(kit.texture, nullptr, buffer.pixels, pitch) != 0 ||
      ShowTexture(kit) != 0) {
    if (!failure_logged) KitLog("cannot show the frame: %s", SDL_GetError());
    failure_logged = true;
    return -1;
  }
  kit.needs_repaint = false;
  return 0;
}

void SdlReadRefreshRate(SdlKit& kit) {
  FramePacing& pacing = kit.pacing;
  int hz = 0;
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(kit.window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) {
    hz = mode.refresh_rate;
  }
  pacing.rate_known = hz >= kMinHz && hz <= kMaxHz;
  if (!pacing.rate_known) {
    KitLog("display refresh rate unknown (%d): %d Hz assumed", hz, kAssumedHz);
    hz = kAssumedHz;
  }
  if (hz != pacing.display_hz) {
    pacing.display_hz = hz;
    SetRetracePeriod(pacing.clock, kNsPerSecond / hz);
    const StepPacer& steps = pacing.clock.steps;
    if (steps.locked_retraces > 0) {
      KitLog("display refresh rate %d Hz: the game steps %.2f times a second, "
             "every %d retrace%s", hz, StepsPerSecond(steps),
             steps.locked_retraces, steps.locked_retraces == 1 ? "" : "s");
    } else if (steps.two_each_retrace) {
      KitLog("display refresh rate %d Hz: the game steps %.2f times a second, "
             "two each retrace", hz, StepsPerSecond(steps));
    } else if (steps.retrace_ns > steps.step_ns) {
      KitLog("display refresh rate %d Hz: the game steps %.2f times a second, "
             "two at some retraces", hz, StepsPerSecond(steps));
    } else {
      KitLog("display refresh rate %d Hz: the game steps %.2f times a second, "
             "each at the retrace nearest its time", hz, StepsPerSecond(steps));
    }
  }
  // A display that tells no rate has no retrace we could trust (Xvfb fakes
  // one at about 63 Hz).
  if (!pacing.rate_known && !pacing.own && kit.started) {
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
  const std::int64_t start = NowNs();
  for (int i = 0; i < kProbeFrames; ++i) {
    SDL_RenderClear(kit.renderer);
    SDL_RenderPresent(kit.renderer);
  }
  const std::int64_t elapsed = NowNs() - start;
  KitLog("%d black frames took %.1f ms", kProbeFrames, Milliseconds(elapsed));
  if (elapsed < 3 * kit.pacing.clock.period_ns) {
    UseOwnPacing(kit, "presents do not wait");
  } else {
    KitLog("presents wait for the retrace");
  }
}

int SdlPresentStep(SdlKit& kit) {
  FramePacing& pacing = kit.pacing;
  const int retraces = RetracesForNextStep(pacing.clock);
  if (retraces == 0) {
    // A display slower than the game: the next step shares this one's
    // retrace and is shown in its place.
    StepDone(pacing.clock, NowNs(), false);
    return 0;
  }
  int result = 0;
  // Paced even when showing failed, so that the game never races.
  const std::int64_t shown = pacing.own ? ShowOnOwnGrid(kit, retraces, result)
                                        : ShowOnRetrace(kit, retraces, result);
  StepDone(pacing.clock, shown, true);
  return result;
}

void SdlLogFrameRate(const SdlKit& kit) {
  const StepClock& clock = kit.pacing.clock;
  if (clock.timed_steps < 1 || clock.timed_ns <= 0) return;
  KitLog("%lld frames ran (%lld shown) in %.2f s, paused time left out: %.2f "
         "frames per second, shortest between two shown %.2f ms (%s pacing)",
         static_cast<long long>(clock.steps_run),
         static_cast<long long>(clock.steps_shown),
         static_cast<double>(clock.timed_ns) / 1e9, StepsPerSecondRun(clock),
         Milliseconds(clock.shortest_ns), kit.pacing.own ? "own" : "retrace");
}
