// The page's side of the browser backend (web_page.cpp, in JavaScript).
// Platform-internal.
#pragma once

#include <cstdint>

// The one-copy rule: true when this tab holds the game's lock (taken by the
// page before the program starts).
bool WebPageOwnsGame();
// Says on the page that the game runs in another tab.
void WebPageRefuse();
bool WebPageHasFocus();
// The pointer and keys as the page read them: the position in back-buffer
// pixels, the buttons held (the kit's bits) and those pressed since the
// last call, released or not.
struct PageInput {
  int x = 0;
  int y = 0;
  int buttons = 0;
  int pressed = 0;
};
PageInput WebPageTakeInput();
// Shows an RGBA picture in the canvas; frames and step time for the tests.
void WebPagePut(const std::uint8_t* rgba, int width, int height,
                std::int64_t frames, double step_ms_total);
// One line of the log to the browser's console.
void WebPageLog(const char* line);
// Writes the persistent folder back to the browser's storage.
void WebPageSyncSaves();
// A save of the record's 12 bytes, before they go to the file: puts in a
// better best_x that another tab stored meanwhile, then keeps a copy in the
// browser's synchronous storage. false when that copy could not be kept.
bool WebPageKeepRecord(std::uint8_t (&record)[12]);
