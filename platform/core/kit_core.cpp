/*
 * Holds the state both backends share: the settings, the back buffer, its pixel order and the
 * started flag. KitCoreStart sets up the buffer and fonts, and KitCoreEnd releases them along with
 * the pictures. KitBackBuffer points into the vector itself, so a target must not be kept across
 * either call.
 */
#include "core/kit_core.h"

#include <cstring>
#include <vector>

#include "core/back_buffer.h"
#include "core/image_store.h"
#include "core/mouse_recorder.h"
#include "kit_log.h"
#include "codecs/text_render.h"
#include "kit_lifetime.h"

namespace {
KitSettings settings;
std::vector<std::uint32_t> back_buffer;
PixelOrder pixel_order = PixelOrder::kArgbWords;
bool started = false;
}  // namespace

KitSettings& KitCurrentSettings() { return settings; }

int ChangeWindowMode(int windowed) {
  settings.windowed = windowed;
  return 0;
}

int SetScreenMode(int width, int height, int colour_bits, int) {
  if (width <= 0 || height <= 0) return -1;
  // Both checks come before the first store, so a refused call leaves the earlier size in place.
  if (colour_bits != 8 && colour_bits != 16 && colour_bits != 32) return -1;
  settings.width = width;
  settings.height = height;
  return 0;
}

int SetWindowCaption(const char* text) {
  if (text == nullptr) text = "";
  std::strncpy(settings.caption, text, sizeof settings.caption - 1);
  // strncpy writes no terminator when the text fills its count, so a caption of 255 bytes or more
  // needs this one.
  settings.caption[sizeof settings.caption - 1] = '\0';
  return 0;
}

int SetWindowScale(int factor) {
  if (factor < 1 || factor > kMaxWindowScale) return -1;
  settings.scale = factor;
  return 0;
}

int SetFullScreenStart(int full_screen) {
  settings.full_screen = full_screen != 0 ? 1 : 0;
  return 0;
}

int SetDrawTarget(int) { return 0; }  // the back buffer is the only target

int KitCoreStart(PixelOrder order) {
  pixel_order = order;
  // 0xFF000000 is opaque black in both pixel orders, as alpha is the word's top byte either way.
  back_buffer.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight,
                     0xFF000000u);
  KitLog("back buffer %dx%d ready", kScreenWidth, kScreenHeight);
  // A missing font leaves the texts out; the game still plays.
  KitFontsStart();
  started = true;
  return 0;
}

void KitCoreEnd() {
  KitRecordStop();
  KitReleaseImages();
  KitFontsEnd();
  back_buffer.clear();
  back_buffer.shrink_to_fit();
  started = false;
}

bool KitCoreStarted() { return started; }

PixelOrder KitPixelOrder() { return pixel_order; }

PixelTarget KitBackBuffer() {
  // Outside start and end the null pixels tell callers there is nothing to draw into; ClearScreen
  // then returns -1.
  if (back_buffer.empty()) return PixelTarget{nullptr, 0, 0, 0};
  return PixelTarget{back_buffer.data(), kScreenWidth, kScreenHeight,
                     kScreenWidth};
}
