// Window events, and the pause while the window is not active.
// Platform-internal.
#pragma once

#include "desktop/sdl_state.h"

// Handles the waiting events; holds the caller while the window is
// inactive. 0 while the game goes on, -1 once the window is closed.
int SdlPumpEvents(SdlKit& kit);
// Switches between the window and full screen (F11).
void SdlToggleFullScreen(SdlKit& kit);
