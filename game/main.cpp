// The entry: with no arguments the game as it always was; -1 (255 to the
// shell) when the kit cannot start, 0 after the window is closed, 2 for a
// bad command line or a --record FILE that cannot be made (before any
// window opens).
#include <cstdio>

#include "command_line.h"
#include "game.h"
#include "kit_lifetime.h"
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
  if (options.record_path != nullptr) {
    if (const int status = StartRecording(options.record_path); status != 0) return status;
  }
  SetWindowScale(options.scale);
  SetFullScreenStart(options.full_screen ? 1 : 0);
  return RunGame();
}
