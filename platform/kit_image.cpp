/*
 * Loads a PNG by decoding it into a local picture and moving that into the image store, whose
 * handle the caller gets.
 */
#include "kit_image.h"

#include <string>

#include "internal/back_buffer.h"
#include "internal/image_store.h"
#include "kit_log.h"
#include "internal/png_decode.h"
#include "internal/raster.h"

// TODO(raster): full path logging and the draw calls.
ImageHandle LoadImageFile(const char* path, int) {
  KitImage image;
  std::string error;
  bool missing = false;
  // Decoding comes before storing, so a failed load uses up no handle.
  if (!DecodePngFile(path, &image, &error, &missing)) return -1;
  return KitAddImage(std::move(image));
}

int ClearScreen(const ScreenRect*) { return 0; }

int DrawImagePivot(int, int, int, int, double, double, ImageHandle, int, int) {
  return -1;
}

int DrawImagePivotXY(int, int, int, int, double, double, double, ImageHandle,
                     int, int) {
  return -1;
}
