// The scene: its pictures and the draw list.
#pragma once

#include "scene_assets.h"
#include "throw_state.h"

// Loads armU, armD, back++, line and frame, in that order.
void LoadSceneImages(SceneAssets& assets);
// Background tiles, upper arm, fruit, lower arm, aim line, gauge; reads only.
void DrawScene(const ThrowState& state, const SceneAssets& assets);
