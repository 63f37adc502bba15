#include "core/script_line.h"

#include <charconv>
#include <cstring>

namespace {
// later_count within the array, should a frame filled in by hand say more.
int LaterCount(const ScriptFrame& frame) {
  if (frame.later_count < 0) return 0;
  return frame.later_count < kMaxButtonReadings - 1 ? frame.later_count
                                                    : kMaxButtonReadings - 1;
}
}  // namespace

int ScriptFrameReading(const ScriptFrame& frame, int index) {
  const int later = LaterCount(frame);
  if (index <= 0 || later == 0) return frame.buttons;
  return frame.later_buttons[(later < index ? later : index) - 1];
}

void SetButtonReadings(ScriptFrame& frame, const int* readings, int count) {
  if (count > kMaxButtonReadings) count = kMaxButtonReadings;
  while (count > 1 && readings[count - 1] == readings[count - 2]) --count;
  frame.buttons = count > 0 ? readings[0] : 0;
  frame.later_count = count > 1 ? count - 1 : 0;
  for (int i = 0; i < kMaxButtonReadings - 1; ++i) {
    frame.later_buttons[i] = i < frame.later_count ? readings[i + 1] : 0;
  }
}

std::size_t FormatScriptLine(const ScriptFrame& frame, char* line) {
  char* at = line;
  char* const end = line + kScriptLineMax;
  at = std::to_chars(at, end, frame.x).ptr;
  *at++ = ' ';
  at = std::to_chars(at, end, frame.y).ptr;
  *at++ = ' ';
  at = std::to_chars(at, end, frame.buttons).ptr;
  // A frame parsed or recorded never ends in a repeat; one filled in by
  // hand may, and prints the same without it.
  int count = LaterCount(frame);
  while (count > 0 && frame.later_buttons[count - 1] ==
                          (count > 1 ? frame.later_buttons[count - 2]
                                     : frame.buttons)) {
    --count;
  }
  for (int i = 0; i < count; ++i) {
    *at++ = '/';
    at = std::to_chars(at, end, frame.later_buttons[i]).ptr;
  }
  if (frame.shot) {
    std::memcpy(at, " shot", 5);
    at += 5;
  }
  *at++ = '\n';
  return static_cast<std::size_t>(at - line);
}
