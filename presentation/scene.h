// The scene: its pictures and the draw list.
#pragma once

#include "scene_assets.h"
#include "throw_state.h"

// Loads pelora, brokenpelora, armU, armD, back++, line and frame, in that
// order, all at start-up: a crush, a landing or a restart only changes
// which fruit is drawn, never reads a file inside a frame.
void LoadSceneImages(SceneAssets& assets);
// Background tiles, upper arm, fruit, lower arm, aim line, gauge; reads only.
void DrawScene(const ThrowState& state, const SceneAssets& assets);
