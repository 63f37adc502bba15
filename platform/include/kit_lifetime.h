// The window and the program's lifetime. Called by the entry (game/game.cpp),
// in the order of its start-up; every result is 0 for success, -1 for failure.
#pragma once

constexpr int kBackBuffer = -2;  // draw target: the back buffer

int ChangeWindowMode(int windowed);  // 1: a window on the desktop
int SetScreenMode(int width, int height, int colour_bits, int refresh_rate);
int SetWindowCaption(const char* text);  // also the one-copy identity
// Before StartKit, from the command line (game/main.cpp): the window shows
// each back-buffer pixel as factor x factor pixels (1 to kMaxWindowScale,
// else -1), and starts full screen. The game still draws 640 x 480 and
// reads the mouse in back-buffer pixels. Backends without a window ignore both.
constexpr int kMaxWindowScale = 8;
int SetWindowScale(int factor);
int SetFullScreenStart(int full_screen);
int StartKit();  // log, one-copy check, window, back buffer, default font
int SetDrawTarget(int target);
int SetCursorVisible(int visible);
// 0 while the game should go on, -1 once the window is closed. Holds the
// caller while the window is inactive or minimised.
int PumpMessages();
int PresentFrame();  // shows the back buffer; returns at the next retrace
int EndKit();        // releases every picture and font, closes the window
