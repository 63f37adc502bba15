// The frame's input, read from the kit's mouse before the rules step.
#pragma once

#include "throw_state.h"

// Reads the cursor, then the buttons three times, into the input
// (TakeFrameInput counts the left press).
void ReadFrameInput(FrameInput& input);
