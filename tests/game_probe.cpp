// The game itself on the desktop backend, for window_test: takes pelora's
// command line and writes after every frame
// "PHASE MOUSE_X MOUSE_Y FRUIT_Y POWER VEL_X VEL_Y" to standard output, so
// the test can play it by real mouse events and see what each frame did.
// --record FILE records as the game does.
#include <cstdio>

#include "command_line.h"
#include "game.h"
#include "kit_lifetime.h"
#include "recording.h"

namespace {

void WriteFrame(const Game& game, void*) {
  const ThrowState& state = game.throw_state;
  std::printf("%d %d %d %.1f %d %.3f %.3f\n", static_cast<int>(state.phase),
              game.input.mouse_x, game.input.mouse_y, state.fruit_y,
              static_cast<int>(state.power), state.vel_x, state.vel_y);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  GameOptions options;
  if (const int status = ParseCommandLine(argc, argv, options, stderr); status != 0) {
    return status;
  }
  SetWindowScale(options.scale);
  SetFullScreenStart(options.full_screen ? 1 : 0);
  GameWatcher watcher;
  watcher.frame_done = WriteFrame;
  if (options.record_path != nullptr) {
    if (const int status = PrepareRecording(options.record_path); status != 0) return status;
    watcher.context = &options;
    watcher.started = [](const Game&, void* context) {
      BeginRecording(static_cast<const GameOptions*>(context)->record_path);
    };
  }
  return RunGame(&watcher);
}
