// How the browser's entry hands the game to the page: the page, not a loop
// of ours, decides when a frame runs. Public to the web entry only.
#pragma once

// Shows the back buffer as it is drawn now, before any frame: a page that
// opens without the focus shows the game, which waits for it to step.
void WebShowStill();

// Calls frame(context) 60 times a second from the page's animation frames,
// never while the tab is hidden or the window has lost the focus, until it
// returns non-zero. Does not return: keep context on the heap.
void WebRunFrames(int (*frame)(void* context), void* context);
