// The scene: its pictures, the camera and the draw list.
#pragma once

#include "throw_state.h"
#include "scene_assets.h"

// Loads armU, armD, back++, line and frame, in that order.
void LoadSceneImages(SceneAssets& assets);
// Moves the view after the step; the only writer of camera_x and camera_y
// besides ResetThrow.
void FollowCamera(ThrowState& state);
// Background tiles, arm, fruit, aim line, gauge.
void DrawScene(const ThrowState& state, const SceneAssets& assets);
