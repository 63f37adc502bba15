// Polled mouse reading, in back-buffer pixels. Platform-internal.
#pragma once

#include "desktop/sdl_state.h"

// The cursor relative to the back buffer's top-left, whatever the window's
// scale or full screen.
void SdlReadMousePosition(const SdlKit& kit, int* x, int* y);
// The kit's button mask (kit_mouse.h) of the buttons down now or pressed
// since the last frame.
int SdlReadMouseButtons(const SdlKit& kit);
