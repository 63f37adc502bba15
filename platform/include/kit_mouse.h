// Mouse reading, polled once a frame by the throw rules (game/throw_rules.cpp).
#pragma once

constexpr int kMouseLeft = 1 << 0;
constexpr int kMouseRight = 1 << 1;
constexpr int kMouseMiddle = 1 << 2;
constexpr int kMouseBack = 1 << 3;     // the side buttons, where the mouse has them
constexpr int kMouseForward = 1 << 4;

// Cursor relative to the client area's top-left corner, in back-buffer
// pixels; not limited to the window. A null pointer is skipped. Returns 0
// (-1, reporting 0 and 0, before the kit has started).
int ReadMousePosition(int* x, int* y);
// The buttons down at this moment: a mask of kMouse* bits (0 on failure).
int ReadMouseButtons();
