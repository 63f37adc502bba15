// Log.txt in the working directory: recreated at every start, appended to
// by every part of the kit and by the game for failures the player never sees.
#pragma once

// Deletes any Log.txt in the working directory and creates it anew.
void KitLogOpen();
// Appends one line (a newline is added); a no-op before KitLogOpen.
#ifdef __MINGW32__
// MinGW's C++ runtime formats with its own C99 printf, not the system's.
void KitLog(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
void KitLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif
void KitLogClose();
