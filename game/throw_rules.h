// The rules of a throw: catching, charging, winding up, flying, landing.
#pragma once

#include "throw_state.h"
#include "high_score.h"

// Start values for every field, the given phase, and the whole fruit.
void ResetThrow(ThrowState& state, Phase phase);
// Reads the mouse position, then the buttons, into the frame input.
void ReadFrameInput(FrameInput& input);
// Advances the throw by exactly one step of the phase in force.
void StepThrow(ThrowState& state, HighScoreRecord& record,
               const FrameInput& input);
