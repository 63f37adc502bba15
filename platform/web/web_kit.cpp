// The browser backend: the back buffer shown in a canvas, the pointer and
// keys as the page (page.js) reads them, frames driven by the page's
// animation frames.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <bit>
#include <cstdint>

#include "web_audio.h"
#include "web_loop.h"
#include "web_page.h"
#include "core/back_buffer.h"
#include "core/kit_core.h"
#include "core/mouse_recorder.h"
#include "core/step_pacing.h"
#include "kit_lifetime.h"
#include "kit_log.h"
#include "kit_mouse.h"

namespace {

constexpr char kCanvas[] = "#canvas";

struct WebKit {
  bool started = false;
  bool visible = true;
  bool focused = true;
  int step_x = 0;        // what the readings of the current step return
  int step_y = 0;
  int step_buttons = 0;
  bool frame_ready = false;
  int (*frame)(void*) = nullptr;
  void* frame_context = nullptr;
  RefreshSteps pacing;  // which animation frame runs which step
  std::int64_t logged_period_ns = 0;
  std::int64_t frames = 0;
  double step_ms_total = 0;
};

WebKit kit;

bool Active() { return kit.visible && kit.focused; }

// The back buffer is kept in the canvas' own R, G, B, A byte order, so the
// canvas takes it as it lies, with no pass over it to change the order.
static_assert(std::endian::native == std::endian::little);
const std::uint8_t* RgbaBytes() {
  return reinterpret_cast<const std::uint8_t*>(KitBackBuffer().pixels);
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  kit.visible = event->hidden == 0;
  KitLog("page %s", kit.visible ? "shown" : "hidden");
  return EM_FALSE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void*) {
  // The page lets go of every button as it loses the focus.
  kit.focused = type == EMSCRIPTEN_EVENT_FOCUS;
  KitLog("page %s the focus", kit.focused ? "has" : "lost");
  return EM_FALSE;
}

void ListenToPage() {
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  const char* win = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_focus_callback(win, nullptr, EM_FALSE, OnFocus);
  emscripten_set_blur_callback(win, nullptr, EM_FALSE, OnFocus);
  EmscriptenVisibilityChangeEvent visibility;
  if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) {
    kit.visible = visibility.hidden == 0;
  }
  kit.focused = WebPageHasFocus();
}

// One animation frame: the steps the pacer gives it (at most two), then the
// last picture to the canvas. Nothing runs while the page is hidden or
// unfocused, and the steps start afresh after, so no time passes for the
// game.
void OnAnimationFrame() {
  if (kit.frame == nullptr) return;
  if (!Active()) {
    RefreshesPaused(kit.pacing);
    return;
  }
  const auto now_ns = static_cast<std::int64_t>(emscripten_get_now() * 1e6);
  const int steps = StepsAtRefresh(kit.pacing, now_ns);
  const StepClock& clock = kit.pacing.clock;
  if (clock.period_ns != kit.logged_period_ns) {
    kit.logged_period_ns = clock.period_ns;
    KitLog("animation frames every %.2f ms: the game steps %.2f times a second",
           static_cast<double>(clock.period_ns) / 1e6, StepsPerSecond(clock.steps));
  }
  for (int step = 0; step < steps; ++step) {
    // The step reads the buttons held now and those pressed since the last
    // step, so that a press released before it still counts; the same in
    // every reading, as no event comes in during a step.
    const PageInput input = WebPageTakeInput();
    kit.step_x = input.x;
    kit.step_y = input.y;
    kit.step_buttons = input.buttons | input.pressed;
    const double start = emscripten_get_now();
    const int status = kit.frame(kit.frame_context);
    kit.step_ms_total += emscripten_get_now() - start;
    if (status != 0) {
      kit.frame = nullptr;
      emscripten_cancel_main_loop();
      break;
    }
    ++kit.frames;
  }
  if (kit.frame_ready) {
    WebPagePut(RgbaBytes(), kScreenWidth, kScreenHeight, kit.frames,
               kit.step_ms_total);
    kit.frame_ready = false;
  }
}

}  // namespace

int StartKit() {
  if (kit.started) return 0;
  KitLogOpen();
  KitLogMirrorToConsole(WebPageLog);
  KitLog("starting the kit for \"%s\" in the browser", KitCurrentSettings().caption);
  if (!WebPageOwnsGame()) {
    KitLog("StartKit failed: the game is already running in another tab");
    WebPageRefuse();
    KitLogClose();
    return -1;
  }
  if (KitCoreStart(PixelOrder::kRgbaBytes) == -1) {
    KitLog("StartKit failed: no back buffer");
    KitLogClose();
    return -1;
  }
  emscripten_set_canvas_element_size(kCanvas, kScreenWidth, kScreenHeight);
  ListenToPage();
  WebAudioStart();
  kit.started = true;
  KitLog("kit started: canvas %dx%d, page %s, %s", kScreenWidth, kScreenHeight,
         kit.visible ? "shown" : "hidden", kit.focused ? "focused" : "not focused");
  return 0;
}

int SetCursorVisible(int) { return 0; }  // the page's arrow stays

// The page's own event handlers keep the state current; a closed tab simply
// stops the program, so there is nothing to report here.
int PumpMessages() { return kit.started ? 0 : -1; }

int PresentFrame() {
  KitRecordFrameEnd();
  if (!kit.started) return -1;
  // Shown at the end of the animation frame, from the back buffer itself:
  // the next step draws over it only after that.
  kit.frame_ready = true;
  return 0;
}

int EndKit() {
  if (kit.started) {
    KitCoreEnd();
    kit.started = false;
    KitLog("kit ended after %lld frames", static_cast<long long>(kit.frames));
  }
  KitLogClose();
  return 0;
}

int ReadMousePosition(int* x, int* y) {
  // In back-buffer pixels already: the page knows where it shows them.
  const int mouse_x = kit.started ? kit.step_x : 0;
  const int mouse_y = kit.started ? kit.step_y : 0;
  const int result = kit.started ? 0 : -1;
  if (x != nullptr) *x = mouse_x;
  if (y != nullptr) *y = mouse_y;
  KitRecordPosition(mouse_x, mouse_y);
  return result;
}

int ReadMouseButtons() {
  const int buttons = kit.started ? kit.step_buttons : 0;
  KitRecordButtons(buttons);
  return buttons;
}

void WebShowStill() {
  if (!kit.started) return;
  // Drawn outside any frame: not one for a recording either.
  PresentFrame();
  WebPagePut(RgbaBytes(), kScreenWidth, kScreenHeight, kit.frames, kit.step_ms_total);
  kit.frame_ready = false;
}

void WebRunFrames(int (*frame)(void* context), void* context) {
  kit.frame = frame;
  kit.frame_context = context;
  // 0 frames a second: the browser's animation frames. The call does not
  // return (main's stack is given up), so the caller keeps its state elsewhere.
  emscripten_set_main_loop(OnAnimationFrame, 0, 1);
}
