// The page's world board: each landed throw, with its recording, handed to
// the page's board panel (platform/web/pelora_board.js).
#pragma once

// Once the game has started, before its first frame.
void WatchThrowsForBoard();
