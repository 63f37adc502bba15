/*
 * Keeps decoded pictures in a table indexed by handle and works out which columns of each row
 * draw. KitAddImage measures before storing, so a picture found later has its spans ready. The
 * table holds pointers, so a picture's address stays the same as the table grows, until
 * KitReleaseImages frees them all.
 */
#include "core/image_store.h"

#include <memory>

namespace {
// Slot i holds handle i; a released run starts again from 0.
std::vector<std::unique_ptr<KitImage>> images;
}  // namespace

const KitImage* KitFindImage(std::int32_t handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= images.size()) return nullptr;
  return images[static_cast<size_t>(handle)].get();
}

void KitMeasureRows(KitImage& image) {
  image.rows.assign(static_cast<std::size_t>(image.height), RowSpans{0, 0, 0, 0});
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* row =
        image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
    RowSpans& spans = image.rows[static_cast<std::size_t>(y)];
    int run_begin = 0;
    bool any = false;
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t alpha = row[x] >> 24;
      // Without alpha only pure black is left out; a copy must carry alpha 255.
      const bool drawn = image.has_alpha ? alpha != 0 : (row[x] & 0xFFFFFFu) != 0;
      const bool opaque = drawn && alpha == 255;
      if (drawn) {
        if (!any) spans.begin = x;
        spans.end = x + 1;
        any = true;
      }
      if (!opaque) {
        run_begin = x + 1;
      } else if (x + 1 - run_begin > spans.opaque_end - spans.opaque_begin) {
        spans.opaque_begin = run_begin;
        spans.opaque_end = x + 1;
      }
    }
  }
}

std::int32_t KitAddImage(KitImage&& image) {
  KitMeasureRows(image);
  images.push_back(std::make_unique<KitImage>(std::move(image)));
  return static_cast<std::int32_t>(images.size() - 1);
}

void KitReleaseImages() {
  images.clear();
  images.shrink_to_fit();
}
