// The browser's entry: the page's animation frames run the frames, so the
// game lives on the heap and main hands it over.
#include "game.h"
#include "kit_image.h"
#include "scene.h"
#include "texts.h"
#include "web_board.h"
#include "web_loop.h"

namespace {

int Step(void* game) {
  if (StepGame(*static_cast<Game*>(game))) return 0;
  EndGame();
  return -1;
}

}  // namespace

int main() {
  Game* game = new Game();  // for the page's whole life; the tab's end frees it
  if (StartGame(*game) == -1) return -1;
  // The game as it stands before its first step, so that a page opened in
  // the background shows it; the steps wait for the focus.
  ClearScreen();
  DrawScene(game->throw_state, game->assets);
  DrawTexts(game->throw_state, game->record, game->assets);
  WebShowStill();
WatchThrowsForBoard();
  WebRunFrames(Step, game);
  return 0;
}
