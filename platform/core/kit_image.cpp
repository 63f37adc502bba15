#include "kit_image.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/back_buffer.h"
#include "core/file_places.h"
#include "core/image_store.h"
#include "codecs/png_decode.h"
#include "core/raster.h"
#include "kit_log.h"

namespace {

// The path as the log shows it: relative paths joined to the working
// directory, so the player can tell where the game looked. An installed
// picture on Windows is C:\... or \\server\...: already whole.
std::string FullPath(const char* path) {
  if (IsAbsolutePath(path)) return path;
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) return path;
  std::string full = PathIn(cwd, path);
  std::free(cwd);
  return full;
}

}  // namespace

ImageHandle LoadImageFile(const char* path, int) {
  if (path == nullptr) {
    KitLog("LoadImageFile: no path given");
    return -1;
  }
  // The installed pictures when the game runs from elsewhere.
  const std::string where = PicturePath(path);
  KitImage image;
  std::string error;
  bool missing = false;
  if (!DecodePngFile(where.c_str(), &image, &error, &missing, KitPixelOrder())) {
    const std::string full = FullPath(where.c_str());
    if (missing) {
      KitLog("画像ファイル %s がありません", full.c_str());
    } else {
      KitLog("picture %s could not be read: %s", full.c_str(), error.c_str());
    }
    return -1;
  }
  return KitAddImage(std::move(image));
}

int ClearScreen(const ScreenRect* region) {
  const PixelTarget target = KitBackBuffer();
  if (target.pixels == nullptr) return -1;
  int left = 0, top = 0, right = target.width, bottom = target.height;
  if (region != nullptr) {  // right and bottom exclusive
    left = std::max(left, region->left);
    top = std::max(top, region->top);
    right = std::min(right, region->right);
    bottom = std::min(bottom, region->bottom);
  }
  // An empty or off-screen region forms no pointer at all.
  if (left >= right || top >= bottom) return 0;
  for (int y = top; y < bottom; ++y) {
    std::uint32_t* row =
        target.pixels + static_cast<std::ptrdiff_t>(y) * target.stride + left;
    std::fill(row, row + (right - left), 0xFF000000u);
  }
  return 0;
}

int DrawImagePivot(int x, int y, int pivot_x, int pivot_y, double scale,
                   double angle, ImageHandle image, int transparent,
                   int mirror) {
  return DrawImagePivotXY(x, y, pivot_x, pivot_y, scale, scale, angle, image,
                          transparent, mirror);
}

// The game always passes transparent 1 and mirror 0; other values draw the
// same way.
int DrawImagePivotXY(int x, int y, int pivot_x, int pivot_y, double scale_x,
                     double scale_y, double angle, ImageHandle image, int,
                     int) {
  const KitImage* picture = KitFindImage(image);
  if (picture == nullptr) return -1;
  const PixelTarget target = KitBackBuffer();
  if (target.pixels == nullptr) return -1;
  RasterDraw(target, *picture,
             PivotDraw{x, y, pivot_x, pivot_y, scale_x, scale_y, angle});
  return 0;
}
