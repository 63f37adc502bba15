#include "internal/image_store.h"

#include <memory>

namespace {
// Slot i holds handle i; a released run starts again from 0.
std::vector<std::unique_ptr<KitImage>> images;
}  // namespace

const KitImage* KitFindImage(std::int32_t handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= images.size()) return nullptr;
  return images[static_cast<size_t>(handle)].get();
}

std::int32_t KitAddImage(KitImage&& image) {
  images.push_back(std::make_unique<KitImage>(std::move(image)));
  return static_cast<std::int32_t>(images.size() - 1);
}

void KitReleaseImages() {
  images.clear();
  images.shrink_to_fit();
}
