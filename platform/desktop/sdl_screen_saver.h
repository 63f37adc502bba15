// The screen saver and the system's sleep, held off only while the game
// runs. Platform-internal.
#pragma once

#include "desktop/sdl_state.h"

// hold: the game runs, the display stays on; !hold: the game waits in the
// background, and the machine may blank and sleep.
void SdlHoldOffScreenSaver(const SdlKit& kit, bool hold);
