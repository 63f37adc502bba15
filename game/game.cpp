/*
 * Carries one Game from kit start-up to shutdown. RunGame calls StartGame, repeats StepGame until
 * the window closes, then calls EndGame. Within a frame, the input drives the rules, the states
 * before and after that step pick the sounds, and the new state is what gets drawn.
 */
#include "game.h"

#include "frame_input.h"
#include "high_score.h"
#include "throw_rules.h"
#include "kit_lifetime.h"
#include "kit_log.h"
#include "kit_sound.h"
#include "kit_text.h"
#include "camera.h"
#include "scene.h"
#include "texts.h"

int StartGame(Game& game) {
  ChangeWindowMode(1);
  SetScreenMode(640, 480, 32, 60);
  SetWindowCaption("Pelora");
  SetTextCharacters(TextCharacters().c_str());
  // On failure RunGame returns at once, without calling the watcher or EndGame.
  if (StartKit() == -1) return -1;
  SetDrawTarget(kBackBuffer);
  SetCursorVisible(1);
  game.assets.text_colour = MakeTextColour();
  ResetThrow(game.throw_state, Phase::Ready);
  LoadSceneImages(game.assets);
  game.assets.hud_font = MakeHudFont();
  LoadHighScore(game.record);
  // For a bug report: the record the run starts from.
  KitLog("high score %.2f m", 300.0 - static_cast<double>(game.record.best_x));
  return 0;
}

void RunFrame(Game& game) {
  ClearScreen();
  ReadFrameInput(game.input);
  // StepThrow changes the state in place, so the copy must come first for CueSounds to get both
  // sides of the step.
  const ThrowState before = game.throw_state;
  // On the landing's own frame: a run closed in mid-flight saves nothing.
  if (StepThrow(game.throw_state, game.record, game.input)) {
    SaveHighScore(game.record);
  }
  // Marks where this frame's log entries begin: with 3 before mixing and 5 after, entries 3 and 4
  // are noted.
  const size_t sounds_before = game.sound.log.size();
  MixSoundFrame(game.sound, CueSounds(before, game.throw_state, game.record,
                                      game.sound_memory));
  for (size_t i = sounds_before; i < game.sound.log.size(); ++i) {
    NoteSoundStarted(SoundName(game.sound.log[i].sound));
  }
  QueueSound(game.sound.samples, kFrameSamples);
  FollowCamera(game.throw_state);
  DrawScene(game.throw_state, game.assets);
  DrawTexts(game.throw_state, game.record, game.assets);
  PresentFrame();
}

bool StepGame(Game& game) {
  if (PumpMessages() != 0) return false;
  RunFrame(game);
  return true;
}

void EndGame() { EndKit(); }

int RunGame(const GameWatcher* watcher) {
  const GameWatcher none;
  // The empty watcher stands in for null, so only its two callbacks need testing below.
  if (watcher == nullptr) watcher = &none;
  Game game;
  if (StartGame(game) == -1) return -1;
  if (watcher->started != nullptr) watcher->started(game, watcher->context);
  while (StepGame(game)) {
    if (watcher->frame_done != nullptr) {
      watcher->frame_done(game, watcher->context);
    }
  }
  EndGame();
  return 0;
}
