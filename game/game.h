// The whole game as the entry owns it, and its lifetime: start-up, the frame
// loop and shutdown, written once here for pelora, pelora-replay, the
// benchmarks and the tests.
#pragma once

#include "throw_state.h"
#include "high_score_record.h"
#include "scene_assets.h"
#include "sound_events.h"
#include "sound_mixer.h"

struct Game {
  ThrowState throw_state;
  FrameInput input;
  SceneAssets assets;
  HighScoreRecord record;
  SoundMemory sound_memory;
  SoundMixer sound;  // its samples: the last frame's
};

// Who watches a run from outside the game (pelora-replay's rows, a test):
// called once after start-up and once after every frame, with the game as
// it stands. Either may be null.
struct GameWatcher {
  void (*started)(const Game& game, void* context) = nullptr;
  void (*frame_done)(const Game& game, void* context) = nullptr;
  void* context = nullptr;
};

// Configures and starts the kit, then makes every piece of state.
// -1 when the kit cannot start (nothing else has been done then).
int StartGame(Game& game);
// One frame: clear, input, step, sound, camera, scene, texts, present.
void RunFrame(Game& game);
// One pass of the frame loop: the kit's messages, then a frame while the
// window is open. false once it is closed. For backends that are handed
// their frames one at a time (a browser's animation frames).
bool StepGame(Game& game);
// Shuts the kit down, releasing every picture and font.
void EndGame();
// The whole run: start-up, the frame loop, shutdown. The exit status.
int RunGame(const GameWatcher* watcher = nullptr);
