// Decoded pictures and their handles. Platform-internal.
#pragma once

#include <cstdint>
#include <vector>

// Where a picture row draws: texels outside [begin, end) are left out and
// those in [opaque_begin, opaque_end) cover the screen, so unscaled draws
// skip and copy those parts without looking at each texel.
struct RowSpans {
  std::int32_t begin, end;
  std::int32_t opaque_begin, opaque_end;  // the longest opaque run
};

struct KitImage {
  int width = 0;
  int height = 0;
  bool has_alpha = false;             // no alpha: pure black is left out
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, not premultiplied
  std::vector<RowSpans> rows;         // per row; empty: not measured
};

// Fills in rows from the pixels.
void KitMeasureRows(KitImage& image);

// The picture behind a handle, or null when the handle is not a picture.
const KitImage* KitFindImage(std::int32_t handle);
// Stores a decoded picture (measuring its rows) and returns its new handle.
std::int32_t KitAddImage(KitImage&& image);
void KitReleaseImages();
