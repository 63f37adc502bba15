// Polled mouse reading, in back-buffer pixels. Platform-internal.
#pragma once

#include "desktop/sdl_state.h"

struct SDL_KeyboardEvent;

// The cursor relative to the back buffer's top-left, whatever the window's
// scale or full screen.
void SdlReadMousePosition(const SdlKit& kit, int* x, int* y);
// The kit's button mask (kit_mouse.h) of the buttons down now or pressed
// since the last frame.
int SdlReadMouseButtons(const SdlKit& kit);
// Space as the left button: held while down, and a press latched like a
// mouse press. The key's repeats change nothing.
void SdlApplyKeyToButtons(SdlKit& kit, const SDL_KeyboardEvent& key);
