// Our own scalar loop rather than pixman. bench/raster_bench.cpp draws the
// game's whole draw list of one frame (50 tiles of a 640x9880 background,
// both arm layers, the fruit at 1.5, the aim line at 3, gauge frame and
// stretched bar); medians per frame on the 2-core build machine:
//                          this loop   pixman 0.42
//   at rest                  128 us      144 us
//   winding up (turned)      381 us      452 us
//   high in the sky          142 us      196 us
// pixman's nearest filter works in 16.16 fixed point: a pixel centre exactly
// on a texel edge goes to the texel before it, and its rounded matrix moves
// centres across edges at scale 1.5, so that, biased by one unit or not, it
// takes another texel on 777 pixels of the resting frame. It also needs
// premultiplied copies of every picture, with the black key turned into
// alpha. This loop samples the exact mapping, blends straight alpha, and is
// faster on every frame measured.
#include "core/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kFracBits = 32;
constexpr double kFixedOne = 4294967296.0;  // 2^kFracBits
// Rounding a row's start and step to 2^-32 drifts by far less than 2^-22
// texel over 640 pixels; lifting every coordinate by 2^-22 keeps a centre
// that lies exactly on a texel edge on the texel after it, as the exact
// mapping puts it. Only centres within 2^-22 texel before an edge move.
constexpr std::int64_t kEdgeBias = std::int64_t{1} << (kFracBits - 22);
constexpr double kMinScale = 1.0 / 65536.0;
// Texel coordinates beyond this no longer fit the 32.32 fixed point.
constexpr double kMaxTexel = 1073741824.0;  // 2^30

// Writes one picture pixel by the compositing rule of its picture.
template <bool kAlpha>
inline void PutPixel(std::uint32_t* dst, std::uint32_t src) {
  if constexpr (kAlpha) {
    const std::uint32_t alpha = src >> 24;
    if (alpha == 255) {
      *dst = src;
    } else if (alpha != 0) {
      *dst = BlendPixel(*dst, src);
    }
  } else {
    if ((src & 0x00FFFFFFu) != 0) *dst = src | 0xFF000000u;
  }
}

// A run of texels onto a run of pixels. Eight at a time: blocks wholly
// opaque are copied and blocks wholly transparent skipped, which covers
// nearly every block of the game's pictures.
template <bool kAlpha>
void PutRun(std::uint32_t* dst, const std::uint32_t* src, std::int64_t count) {
  std::int64_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint32_t all = src[i], any = src[i];
    for (int k = 1; k < 8; ++k) {
      all &= src[i + k];
      any |= src[i + k];
    }
    if constexpr (kAlpha) {
      if ((all >> 24) == 0xFF) {
        std::memcpy(dst + i, src + i, 8 * sizeof *src);
        continue;
      }
      if ((any >> 24) == 0) continue;
    }
    for (int k = 0; k < 8; ++k) PutPixel<kAlpha>(dst + i + k, src[i + k]);
  }
  for (; i < count; ++i) PutPixel<kAlpha>(dst + i, src[i]);
}

// Angle 0, scale 1: texel (i, j) lands on (x - p + i, y - q + j), so rows
// are copied without coordinate arithmetic, by their measured stretches.
template <bool kAlpha>
void DrawUnscaled(const PixelTarget& target, const KitImage& image,
                  const PivotDraw& draw) {
  const std::int64_t left = std::int64_t{draw.x} - draw.pivot_x;
  const std::int64_t top = std::int64_t{draw.y} - draw.pivot_y;
  const std::int64_t x0 = std::max<std::int64_t>(0, left);
  const std::int64_t x1 = std::min<std::int64_t>(target.width, left + image.width);
  const std::int64_t y0 = std::max<std::int64_t>(0, top);
  const std::int64_t y1 = std::min<std::int64_t>(target.height, top + image.height);
  if (x0 >= x1 || y0 >= y1) return;
  const bool measured = image.rows.size() == static_cast<std::size_t>(image.height);
  for (std::int64_t y = y0; y < y1; ++y) {
    // Texels [i0, i1) of picture row j land on the pixels from left + i0 on;
    // [copy_begin, copy_end) of them are opaque.
    const std::int64_t j = y - top;
    std::int64_t i0 = x0 - left, i1 = x1 - left;
    std::int64_t copy_begin = i0, copy_end = i0;
    if (measured) {
      const RowSpans& spans = image.rows[static_cast<std::size_t>(j)];
      i0 = std::max<std::int64_t>(i0, spans.begin);
      i1 = std::min<std::int64_t>(i1, spans.end);
      if (i0 >= i1) continue;
      copy_begin = std::clamp<std::int64_t>(spans.opaque_begin, i0, i1);
      copy_end = std::clamp<std::int64_t>(spans.opaque_end, copy_begin, i1);
    }
    const std::uint32_t* src = image.pixels.data() + j * image.width;
    std::uint32_t* row = target.pixels + y * target.stride;
    PutRun<kAlpha>(row + (left + i0), src + i0, copy_begin - i0);
    std::memcpy(row + (left + copy_begin), src + copy_begin,
                static_cast<std::size_t>(copy_end - copy_begin) * sizeof *src);
    PutRun<kAlpha>(row + (left + copy_end), src + copy_end, i1 - copy_end);
  }
}

// Narrows [*lo, *hi) to the X where u0 + du * (X - x_ref) lies in [0, n).
void ClipAxis(double u0, double du, double x_ref, int n, double* lo,
              double* hi) {
  if (du == 0) {
    if (!(u0 >= 0 && u0 < n)) *hi = *lo;
    return;
  }
  double a = x_ref - u0 / du;
  double b = x_ref + (n - u0) / du;
  if (du < 0) std::swap(a, b);
  *lo = std::max(*lo, a);
  *hi = std::min(*hi, b);
}

// Screen pixel bounds [lo, hi) of a real interval, clamped to [0, limit].
void PixelRange(double from, double to, int limit, int* lo, int* hi) {
  *lo = static_cast<int>(std::clamp(std::floor(from), 0.0, double(limit)));
  *hi = static_cast<int>(std::clamp(std::ceil(to), 0.0, double(limit)));
}

// The texels [u0, u1) x [v0, v1) that hold every drawn texel of a picture;
// empty when none is drawn.
struct TexelBox {
  int u0, v0, u1, v1;
};

TexelBox DrawnBox(const KitImage& image) {
  if (image.rows.size() != static_cast<std::size_t>(image.height)) {
    return {0, 0, image.width, image.height};
  }
  TexelBox box{image.width, image.height, 0, 0};
  for (int j = 0; j < image.height; ++j) {
    const RowSpans& spans = image.rows[static_cast<std::size_t>(j)];
    if (spans.begin >= spans.end) continue;
    box.u0 = std::min(box.u0, spans.begin);
    box.u1 = std::max(box.u1, spans.end);
    box.v0 = std::min(box.v0, j);
    box.v1 = j + 1;
  }
  return box;
}

// Any scale and angle: per row, the span of X whose centres map inside the
// drawn box of the picture, then fixed-point stepping along it. The turned
// pictures are mostly empty around their drawn part (the arms nine tenths),
// and a pixel whose texel lies outside that box would draw nothing anyway.
template <bool kAlpha>
void DrawTransformed(const PixelTarget& target, const KitImage& image,
                     const PivotDraw& draw) {
  const double c = std::cos(draw.angle);
  const double s = std::sin(draw.angle);
  const double sx = draw.scale_x;
  const double sy = draw.scale_y;
  const double p = draw.pivot_x;
  const double q = draw.pivot_y;
  const int w = image.width;
  const TexelBox box = DrawnBox(image);
  if (box.u0 >= box.u1 || box.v0 >= box.v1) return;

  // The screen box of the turned picture, to skip rows and far-off draws.
  double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
  for (int corner = 0; corner < 4; ++corner) {
    const double du = sx * ((corner & 1 ? box.u1 : box.u0) - p);
    const double dv = sy * ((corner & 2 ? box.v1 : box.v0) - q);
    const double cx = draw.x + c * du - s * dv;
    const double cy = draw.y + s * du + c * dv;
    if (!std::isfinite(cx) || !std::isfinite(cy)) return;
    min_x = std::min(min_x, cx);
    max_x = std::max(max_x, cx);
    min_y = std::min(min_y, cy);
    max_y = std::max(max_y, cy);
  }
  // A pixel of margin: the fixed point below decides the boundary pixels.
  int x0, x1, y0, y1;
  PixelRange(min_x - 1, max_x + 1, target.width, &x0, &x1);
  PixelRange(min_y - 1, max_y + 1, target.height, &y0, &y1);
  if (x0 >= x1 || y0 >= y1) return;

  // Inverse mapping at a pixel centre (X + 0.5, Y + 0.5):
  // u = p + (c*dX + s*dY)/sx, v = q + (c*dY - s*dX)/sy.
  const double du = c / sx;
  const double dv = -s / sy;
  const std::int64_t step_u = std::llround(du * kFixedOne);
  const std::int64_t step_v = std::llround(dv * kFixedOne);
  const std::uint32_t* texels = image.pixels.data();

  for (int y = y0; y < y1; ++y) {
    const double dy = y + 0.5 - draw.y;
    const double dx0 = x0 + 0.5 - draw.x;
    double lo = x0, hi = x1;
    ClipAxis(p + (c * dx0 + s * dy) / sx - box.u0, du, x0, box.u1 - box.u0, &lo, &hi);
    ClipAxis(q + (c * dy - s * dx0) / sy - box.v0, dv, x0, box.v1 - box.v0, &lo, &hi);
    if (!(lo < hi)) continue;
    // A pixel wider on both sides; the exact ends are settled below in the
    // same fixed point that draws.
    const int xa = std::max(x0, static_cast<int>(std::floor(lo)) - 1);
    const int xb = std::min(x1, static_cast<int>(std::ceil(hi)) + 1);
    const double dxa = xa + 0.5 - draw.x;
    const double ua = p + (c * dxa + s * dy) / sx;
    const double va = q + (c * dy - s * dxa) / sy;
    const double ub = ua + du * (xb - xa);
    const double vb = va + dv * (xb - xa);
    if (!(std::fabs(ua) < kMaxTexel && std::fabs(va) < kMaxTexel &&
          std::fabs(ub) < kMaxTexel && std::fabs(vb) < kMaxTexel)) {
      continue;
    }
    const std::int64_t u_start = std::llround(ua * kFixedOne) + kEdgeBias;
    const std::int64_t v_start = std::llround(va * kFixedOne) + kEdgeBias;
    // The sampled texel is linear in X, so the pixels inside form one run:
    // trimming its ends is enough.
    auto inside = [&](int x) {
      const std::int64_t i = (u_start + step_u * (x - xa)) >> kFracBits;
      const std::int64_t j = (v_start + step_v * (x - xa)) >> kFracBits;
      return i >= box.u0 && i < box.u1 && j >= box.v0 && j < box.v1;
    };
    int first = xa, last = xb;
    while (first < last && !inside(first)) ++first;
    while (last > first && !inside(last - 1)) --last;
    if (first == last) continue;

    std::int64_t u = u_start + step_u * (first - xa);
    std::int64_t v = v_start + step_v * (first - xa);
    std::uint32_t* dst = target.pixels + std::int64_t{y} * target.stride;
    if (step_v == 0) {
      const std::uint32_t* row = texels + (v >> kFracBits) * w;
      for (int x = first; x < last; ++x, u += step_u) {
        PutPixel<kAlpha>(dst + x, row[u >> kFracBits]);
      }
    } else {
      for (int x = first; x < last; ++x, u += step_u, v += step_v) {
        PutPixel<kAlpha>(dst + x, texels[(v >> kFracBits) * w + (u >> kFracBits)]);
      }
    }
  }
}

}  // namespace

std::uint32_t BlendPixel(std::uint32_t dst, std::uint32_t src) {
  const std::uint32_t a = src >> 24;
  const std::uint32_t na = 255 - a;
  // Red and blue side by side in 16-bit lanes, then green: no lane exceeds
  // 255 * 255, and (t + 128 + ((t + 128) >> 8)) >> 8 is round(t / 255).
  std::uint32_t rb = (src & 0x00FF00FFu) * a + (dst & 0x00FF00FFu) * na + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  std::uint32_t g = ((src >> 8) & 0xFFu) * a + ((dst >> 8) & 0xFFu) * na + 0x80u;
  g = ((g + (g >> 8)) >> 8) & 0xFFu;
  return 0xFF000000u | rb | (g << 8);
}

void RasterDraw(const PixelTarget& target, const KitImage& image,
                const PivotDraw& draw) {
  if (target.pixels == nullptr || image.width <= 0 || image.height <= 0) return;
  if (image.pixels.size() <
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    return;
  }
  if (!std::isfinite(draw.scale_x) || !std::isfinite(draw.scale_y) ||
      !std::isfinite(draw.angle)) {
    return;
  }
  if (std::fabs(draw.scale_x) < kMinScale || std::fabs(draw.scale_y) < kMinScale) {
    return;
  }
  const bool unscaled =
      draw.angle == 0 && draw.scale_x == 1 && draw.scale_y == 1;
  if (unscaled) {
    if (image.has_alpha) {
      DrawUnscaled<true>(target, image, draw);
    } else {
      DrawUnscaled<false>(target, image, draw);
    }
  } else if (image.has_alpha) {
    DrawTransformed<true>(target, image, draw);
  } else {
    DrawTransformed<false>(target, image, draw);
  }
}
