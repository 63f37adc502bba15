// LoadImageFile on any bytes in a picture file: a handle or -1, never a
// crash; a handle draws without error at a few pivots, scales and angles.
// Hangs and allocations past the decoder's cap are libFuzzer's -timeout and
// -malloc_limit_mb, which scripts/fuzz.sh sets.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/image_store.h"
#include "headless.h"
#include "kit_image.h"
#include "kit_lifetime.h"
#include "kit_log.h"
#include "scratch_folder.h"

namespace {

void RemoveScratch() {
  EndKit();
  EnterScratchFolder();
  std::remove("picture.png");
  std::remove("Log.txt");
  LeaveScratchFolder();
  RemoveScratchFolder();
}

struct Placement {
  int x, y;
  double pivot_u, pivot_v;  // as fractions of the picture's size
  double scale_x, scale_y, angle;
};

constexpr Placement kPlacements[] = {
    {0, 0, 0.0, 0.0, 1.0, 1.0, 0.0},
    {320, 240, 0.5, 0.5, 1.0, 1.0, 0.0},
    {620, 330, 0.5, 0.25, 1.0, 1.0, -1.2},
    {-40, 500, 1.0, 1.0, 2.5, 2.5, 3.14159},
    {100, 100, -3.0, 7.0, 0.3, 0.3, 0.7},
    {640, 480, 0.0, 1.0, 1.0, -4.0, 0.0},
    {300, 200, 0.5, 0.5, 1e-6, 1e-6, 0.0},
    {-2147483647, 2147483647, 0.5, 0.5, 1e6, 1e6, 1.0},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeScratchFolder("pelora-image-fuzz");
  std::atexit(RemoveScratch);
  EnterScratchFolder();
  HeadlessSetScript({}, "");
  if (StartKit() != 0) std::exit(1);
  // Millions of failed loads would each add a line.
  KitLogClose();
  LeaveScratchFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchFolder();
  std::FILE* file = std::fopen("picture.png", "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size ||
      std::fclose(file) != 0) {
    std::perror("image_load_fuzz: picture.png");
    std::abort();
  }
  const ImageHandle handle = LoadImageFile("picture.png", 0);
  if (handle < -1) {
    std::fprintf(stderr, "LoadImageFile gave %d\n", handle);
    std::abort();
  }
  if (handle >= 0) {
    const KitImage* image = KitFindImage(handle);
    if (image == nullptr || image->width <= 0 || image->height <= 0 ||
        image->pixels.size() !=
            static_cast<std::size_t>(image->width) *
                static_cast<std::size_t>(image->height)) {
      std::fprintf(stderr, "handle %d holds no whole picture\n", handle);
      std::abort();
    }
    for (const Placement& p : kPlacements) {
      const int pivot_x = static_cast<int>(p.pivot_u * image->width);
      const int pivot_y = static_cast<int>(p.pivot_v * image->height);
      const int drawn =
          p.scale_x == p.scale_y
              ? DrawImagePivot(p.x, p.y, pivot_x, pivot_y, p.scale_x, p.angle,
                               handle, 1, 0)
              : DrawImagePivotXY(p.x, p.y, pivot_x, pivot_y, p.scale_x,
                                 p.scale_y, p.angle, handle, 1, 0);
      if (drawn != 0) {
        std::fprintf(stderr, "drawing handle %d gave %d\n", handle, drawn);
        std::abort();
      }
    }
  }
  KitReleaseImages();
  LeaveScratchFolder();
  return 0;
}
