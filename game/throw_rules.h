// The rules of a throw: catching, charging, winding up, flying, landing.
// Plain computation over the state and the frame's input: the frame reads
// the mouse before the step and saves the record after it.
#pragma once

#include "high_score_record.h"
#include "throw_state.h"

// Start values for every field, the given phase, and the whole fruit.
void ResetThrow(ThrowState& state, Phase phase);
// Takes a frame's mouse into the input: the cursor and the three button
// readings as read, in order; the left press is counted by the first.
void TakeFrameInput(FrameInput& input, int mouse_x, int mouse_y,
                    const int (&buttons)[kButtonReadings]);
// Advances the throw by exactly one step of the phase in force. true on the
// step the fruit lands: the record is then the one to save.
[[nodiscard]] bool StepThrow(ThrowState& state, HighScoreRecord& record,
                             const FrameInput& input);
