// Mouse reading, polled (never queued) once a frame before the rules step
// (game/frame_input.cpp): the position, then the buttons three times, the
// later two for a release while a caught fruit is held.
#pragma once

constexpr int kMouseLeft = 1 << 0;
constexpr int kMouseRight = 1 << 1;
constexpr int kMouseMiddle = 1 << 2;
constexpr int kMouseBack = 1 << 3;     // the side buttons, where the mouse has them;
constexpr int kMouseForward = 1 << 4;
// The game only tests kMouseLeft and whether any bit is set.

// Cursor relative to the client area's top-left corner, in back-buffer
// pixels; not limited to the window. A null pointer is skipped. Returns 0.
// The window backend reports -1, and 0 and 0, before the kit has started;
// the headless one always reports the mouse its script or test has set.
int ReadMousePosition(int* x, int* y);
// The buttons down at this moment: a mask of the bits above (0 on failure).
// The window backend adds the buttons pressed in its window since the last
// frame, so that a click shorter than a frame is still seen in one frame.
int ReadMouseButtons();
