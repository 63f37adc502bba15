#include "frame_input.h"

#include "kit_mouse.h"
#include "throw_rules.h"

static_assert(kLeftButton == kMouseLeft, "the rules test the kit's left bit");

void ReadFrameInput(FrameInput& input) {
  int x = 0;
  int y = 0;
  ReadMousePosition(&x, &y);
  // All three every frame, in order: a recording then holds every reading
  // the step may use, and replays them to the same frame.
  int buttons[kButtonReadings] = {};
  for (int& reading : buttons) reading = ReadMouseButtons();
  TakeFrameInput(input, x, y, buttons);
}
