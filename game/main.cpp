// The entry: takes no arguments; -1 (255 to the shell) when the kit cannot
// start, 0 after the window is closed.
#include "game.h"

int main() { return RunGame(); }
