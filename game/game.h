// The whole game as the entry owns it, and its lifetime in three steps, so
// that pelora and pelora-replay run exactly the same start-up and frames.
#pragma once

#include "throw_state.h"
#include "high_score.h"
#include "scene_assets.h"

struct Game {
  ThrowState throw_state;
  FrameInput input;
  FruitPictures fruit;
  SceneAssets assets;
  HighScoreRecord record;
};

// Configures and starts the kit, then makes every piece of state.
// -1 when the kit cannot start (nothing else has been done then).
int StartGame(Game& game);
// One frame: clear, input, step, camera, scene, texts, present.
void RunFrame(Game& game);
// The whole run: start-up, the frame loop, shutdown. The exit status.
int RunGame();
