// The entry: -1 (255 to the shell) when the kit cannot start, 0 after the
// window is closed. `pelora --record FILE` also writes every frame's mouse
// readings to FILE for pelora-replay; a FILE that cannot be made ends the
// program with status 2 before the window opens.
#include <cstdio>
#include <cstring>

#include "game.h"
#include "recording.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--record") == 0) {
    if (argc < 3 || argv[2][0] == '\0') {
      std::fputs("pelora: --record needs a FILE\n", stderr);
      return 2;
    }
    if (const int status = StartRecording(argv[2]); status != 0) return status;
  }
  return RunGame();
}
