/*
 * Drawing returns at once and leaves the target's pixels unchanged.
 */
#include "internal/raster.h"

void RasterDraw(const PixelTarget&, const KitImage&, const PivotDraw&) {}
