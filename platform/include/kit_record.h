// Recording the mouse as the game reads it, so that pelora-replay can run
// the same frames again (pelora --record FILE).
#pragma once

// Before StartKit: creates or empties the file at path and writes header
// (comment lines, each ending in a newline). From then on every frame that
// runs adds its line, `X Y BUTTONS[/B2[/B3]]`: the position read and every
// button reading of that frame. Written as the game runs, flushed at least
// once a second and whenever the game pauses, complete after EndKit.
// 0, or -1 with errno set when the file cannot be created or written.
int StartMouseRecording(const char* path, const char* header);
