// Windows' own parts of the desktop (SDL) backend. Platform-internal.
#pragma once

struct SDL_Window;

// Before SDL starts: the main window's class is named after the caption.
void WindowsDesktopBeforeVideo(const char* caption);
// Once the window is shown: logs its client area as Windows reports it and
// keeps the screen saver and the display's power-down off while the game runs.
void WindowsDesktopWindowShown(SDL_Window* window);
// While the game waits in the background the system may sleep and blank the
// display (awake false); back in front it is kept awake again.
void WindowsDesktopKeepAwake(bool awake);
// At the end: the system may sleep and blank the display again.
void WindowsDesktopEnded();
