// Made-up throws for loading and measuring the board: each index gives its
// own recording, from the press that starts the fall to the landing, made
// and checked with the rules alone.
#pragma once

#include <cstdint>
#include <string>

struct MadeThrow {
  std::string recording;  // a header of comment lines, then one line a frame
  double landing_x = 0;
  std::string distance;   // "%.2f" metres from the thrower, as the game shows it
  int frames = 0;
};

// The throw for index: the catch height (one of the seven the band allows),
// the hold (1 to 25 frames, short of a crush), the passes missed before the
// catch and the aim all follow from it. Distinct indices below 16 * 7 * 25
// * 640 * 480 (860 million) give distinct recordings.
MadeThrow MakeThrow(std::uint64_t index);
