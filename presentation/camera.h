// The camera: follows a flight leftwards and upwards.
#pragma once

#include "throw_state.h"

// Moves the view after the step; the only writer of camera_x and camera_y
// besides ResetThrow.
void FollowCamera(ThrowState& state);
