// The headless backend. TODO(replay): shots.
#include "headless.h"

#include <utility>

#include "internal/kit_core.h"
#include "kit_log.h"
#include "kit_lifetime.h"
#include "kit_mouse.h"

namespace {
std::vector<ScriptFrame> script;
std::string shot_dir;
size_t next_frame = 0;
// The script and HeadlessSetMouse both write here, so a mouse set by hand lasts only until
// PumpMessages takes its next frame.
ScriptFrame mouse;
int frame_number = 0;
}  // namespace

void HeadlessSetScript(std::vector<ScriptFrame> frames, std::string dir) {
  script = std::move(frames);
  shot_dir = std::move(dir);
  next_frame = 0;
  frame_number = 0;
}

void HeadlessSetMouse(int x, int y, int buttons) {
  mouse.x = x;
  mouse.y = y;
  mouse.buttons = buttons;
}

int HeadlessFrameNumber() { return frame_number; }

PixelTarget HeadlessBackBuffer() { return KitBackBuffer(); }

int StartKit() {
  KitLogOpen();
  return KitCoreStart();
}
int SetCursorVisible(int) { return 0; }
int PumpMessages() {
  // Past the last frame nothing is changed: the mouse and the frame number keep the last frame's
  // values.
  if (next_frame >= script.size()) return -1;
  mouse = script[next_frame++];
  // Read after the increment, so numbers run from 1: taking script[0] leaves next_frame at 1 and
  // this is frame 1.
  frame_number = static_cast<int>(next_frame);
  return 0;
}
int PresentFrame() { return 0; }
int EndKit() {
  KitCoreEnd();
  KitLogClose();
  return 0;
}
int ReadMousePosition(int* x, int* y) {
  if (x) *x = mouse.x;
  if (y) *y = mouse.y;
  return 0;
}
int ReadMouseButtons() { return mouse.buttons; }
