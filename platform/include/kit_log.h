// Log.txt in the working directory: recreated at every start, appended to
// by every part of the kit and by the game for failures the player never sees.
#pragma once

// Deletes any Log.txt in the working directory and creates it anew.
void KitLogOpen();
// Appends one line (a newline is added); a no-op before KitLogOpen.
void KitLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KitLogClose();
// Also hands every line to mirror (null: none), for a backend whose player
// cannot open Log.txt, such as the browser's console.
void KitLogMirrorToConsole(void (*mirror)(const char* line));
