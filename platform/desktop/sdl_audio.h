// The desktop's sound through SDL's audio: the mixer's frames into a short
// queue the device drains at its own clock. Platform-internal.
#pragma once

#include "desktop/sdl_state.h"

// Opens the default device, 48 kHz mono 16-bit; with none, the game is
// silent and the log says why in one line.
void SdlOpenAudio(SdlKit& kit);
void SdlCloseAudio(SdlKit& kit);
// The pause: what is heard fades out within 5 ms; the next frame's
// samples bring it back.
void SdlPauseAudio(SdlKit& kit);
