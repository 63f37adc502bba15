// What start-up makes for drawing and keeps until exit.
#pragma once

#include "kit_image.h"
#include "kit_text.h"

struct SceneAssets {
  ImageHandle fruit_image = -1;         // the whole fruit
  ImageHandle broken_fruit_image = -1;  // after a crush or a landing
  ImageHandle upper_arm_image = -1;    // behind the fruit
  ImageHandle lower_arm_image = -1;    // in front of the fruit
  ImageHandle background_image = -1;   // 640 wide, row 9360 at height 0
  ImageHandle line_image = -1;         // aim line and gauge bar
  ImageHandle gauge_frame_image = -1;
  FontHandle hud_font = -1;            // 30 px, for "GOOD!" and "BAD"
  Colour text_colour = 0;
};
