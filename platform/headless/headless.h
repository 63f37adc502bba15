// The headless backend: no window, no display, no pacing, no one-copy rule;
// the mouse comes from a script of frames. Used by pelora-replay and the tests.
#pragma once

#include <string>
#include <vector>

#include "core/back_buffer.h"
#include "core/script_line.h"

// Before StartKit: the frames PumpMessages hands out one by one (after the
// last it reports the window closed) and the folder for shots (empty: none).
// A frame's ReadMouseButtons calls return its readings in turn.
// A marked frame's PresentFrame writes shot_dir/frame-NNNNN.png, NNNNN the
// frame number from 1, zero-padded to 5 digits.
void HeadlessSetScript(std::vector<ScriptFrame> frames, std::string shot_dir);
// For tests of single rules: what the mouse reads until the next call
// (every button reading the same).
void HeadlessSetMouse(int x, int y, int buttons);
// The number of the frame in progress, from 1; 0 before the first.
int HeadlessFrameNumber();
// The back buffer as presented last.
PixelTarget HeadlessBackBuffer();
