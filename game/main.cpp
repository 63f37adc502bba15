// The entry: with no arguments the game as it always was; -1 (255 to the
// shell) when the kit cannot start, 0 after the window is closed, 2 for a
// bad command line or a --record FILE that cannot be made (before any
// window opens).
#include <cstdio>

#include "command_line.h"
#include "game.h"
#include "kit_lifetime.h"
#include "kit_record.h"
#include "kit_sound.h"
#include "pelora_version.h"
#include "recording.h"

int main(int argc, char** argv) {
  GameOptions options;
  if (const int status = ParseCommandLine(argc, argv, options, stderr); status != 0) {
    return status;
  }
  if (options.show_help) {
    PrintUsage(stdout);
    return 0;
  }
  if (options.show_version) {
    std::printf("pelora %s\n", kPeloraVersion);
    return 0;
  }
  GameWatcher watcher;
  if (options.record_path != nullptr) {
    if (const int status = PrepareRecording(options.record_path); status != 0) return status;
    // The header waits for the kit: only a copy that runs may empty FILE,
    // and only then is it known which savedata.dat the game loads.
    watcher.context = &options;
    watcher.started = [](const Game&, void* context) {
      BeginRecording(static_cast<const GameOptions*>(context)->record_path);
    };
  }
  SetWindowScale(options.scale);
  SetFullScreenStart(options.full_screen ? 1 : 0);
  SetSoundStartMuted(options.mute ? 1 : 0);
  const int status = RunGame(&watcher);
  if (status == -1) DropMouseRecording();
  return status;
}
