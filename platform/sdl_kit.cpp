// The desktop backend on SDL2. TODO(window): everything.
#include <SDL.h>

#include "internal/kit_core.h"
#include "kit_log.h"
#include "kit_lifetime.h"
#include "kit_mouse.h"

// The log opens before the core starts and closes after it ends in EndKit, so it spans the core's
// whole life.
int StartKit() {
  KitLogOpen();
  return KitCoreStart();
}
int SetCursorVisible(int) { return 0; }
int PumpMessages() { return -1; }
int PresentFrame() { return 0; }
int EndKit() {
  KitCoreEnd();
  KitLogClose();
  return 0;
}
// Either pointer may be null.
int ReadMousePosition(int* x, int* y) {
  if (x) *x = 0;
  if (y) *y = 0;
  return 0;
}
int ReadMouseButtons() { return 0; }
