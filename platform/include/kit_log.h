// Log.txt: recreated at every start, appended to by every part of the kit
// and by the game for failures the player never sees. It lives beside
// savedata.dat (see UserFilePath).
#pragma once

// Deletes any Log.txt and creates it anew, then writes the lines held since
// KitLogHold. Called by the backends' StartKit.
void KitLogOpen();
// Appends one line (a newline is added). Before KitLogOpen the line is held
// for it after KitLogHold, else dropped.
#ifdef __MINGW32__
// MinGW's C++ runtime formats with its own C99 printf, not the system's.
void KitLog(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
void KitLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif
// From now until KitLogOpen or KitLogClose, lines are kept in memory: the
// backends' start-up steps that come before the log may be touched.
void KitLogHold();
// Closes the log, dropping any held lines.
void KitLogClose();
// Also hands every line to mirror (null: none), for a backend whose player
// cannot open Log.txt, such as the browser's console.
void KitLogMirrorToConsole(void (*mirror)(const char* line));
