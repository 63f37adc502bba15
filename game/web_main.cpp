// The browser's entry: the page's animation frames run the frames, so the
// game lives on the heap and main hands it over.
#include "game.h"
#include "kit_lifetime.h"
#include "web_loop.h"

namespace {

// What RunGame's loop does for one pass: messages, then a frame.
int StepGame(void* context) {
  if (PumpMessages() != 0) {
    EndKit();
    return -1;
  }
  RunFrame(*static_cast<Game*>(context));
  return 0;
}

}  // namespace

int main() {
  Game* game = new Game();  // for the page's whole life; the tab's end frees it
  if (StartGame(*game) == -1) return -1;
  WebRunFrames(StepGame, game);
  return 0;
}
