// Showing the back buffer scaled, and the pace of the steps. Platform-internal.
#pragma once

#include "desktop/sdl_state.h"

// Uploads the back buffer and shows it, without pacing. 0 or -1 (logged).
int SdlShowBackBuffer(SdlKit& kit);
// Reads the display's refresh rate and sets the step pacing for it (60 Hz
// assumed when unknown).
void SdlReadRefreshRate(SdlKit& kit);
// Decides, on a few black frames, whether presents wait for the retrace.
void SdlChoosePacing(SdlKit& kit);
// Shows the back buffer at the retrace its step is due and returns then.
// 0 or -1 (logged).
int SdlPresentStep(SdlKit& kit);
// Writes the frame count and rate of the run to the log.
void SdlLogFrameRate(const SdlKit& kit);
