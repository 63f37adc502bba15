// The game's whole draw list for one frame, through our rasteriser and, for
// comparison, through pixman (when found at build time). Pictures are made
// here with the sizes the game's files have.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/raster.h"

#ifdef PELORA_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

struct Pictures {
  KitImage background, upper_arm, lower_arm, fruit, line, frame;
};

// Alpha 255 inside, 0 outside, a ramp across the two pixels of the edge;
// inside(u, v) gives the signed distance into the shape.
template <typename Shape>
KitImage ShapePicture(int width, int height, std::uint32_t colour, Shape inside) {
  KitImage image{width, height, true, {}, {}};
  image.pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int v = 0; v < height; ++v) {
    for (int u = 0; u < width; ++u) {
      const double d = inside(u + 0.5, v + 0.5);
      const double alpha = std::clamp(d * 0.5 + 0.5, 0.0, 1.0);
      const auto a = static_cast<std::uint32_t>(std::lround(alpha * 255));
      image.pixels.push_back(a << 24 | ((colour & 0xFFFFFF) ^ ((u + v) & 0x0F)));
    }
  }
  return image;
}

const Pictures& GamePictures() {
  static const Pictures pictures = [] {
    Pictures p;
    p.background = KitImage{640, 9880, true, {}, {}};
    p.background.pixels.reserve(640 * 9880);
    for (std::uint32_t y = 0; y < 9880; ++y) {
      for (std::uint32_t x = 0; x < 640; ++x) {
        p.background.pixels.push_back(0xFF000000u | ((y / 40) & 0xFF) << 16 |
                                      (x & 0xFF) << 8 | ((x + y) & 0xFF));
      }
    }
    // An arm: a bar 60 pixels thick, slightly slanted, in a 400 x 200 box.
    auto arm = [](double u, double v) { return 30 - std::fabs(v - 100 - (u - 200) * 0.15); };
    p.upper_arm = ShapePicture(400, 200, 0xC08060, arm);
    p.lower_arm = ShapePicture(400, 200, 0xB07050, arm);
    p.fruit = ShapePicture(140, 100, 0xF0D020, [](double u, double v) {
      return 45 * (1 - std::hypot((u - 70) / 68, (v - 50) / 48));
    });
    p.line = ShapePicture(150, 1, 0xFF2020, [](double, double) { return 10.0; });
    p.frame = ShapePicture(240, 32, 0x404040, [](double u, double v) {
      return 3 - std::min(std::min(u, 240 - u), std::min(v, 32 - v)) + 0.5;
    });
    for (KitImage* image : {&p.background, &p.upper_arm, &p.lower_arm, &p.fruit,
                            &p.line, &p.frame}) {
      KitMeasureRows(*image);
    }
    return p;
  }();
  return pictures;
}

struct DrawCall {
  const KitImage* image;
  PivotDraw draw;
};

// What DrawScene hands the kit for one view of the scene.
struct View {
  double camera_x, camera_y, fruit_x, fruit_y, arm_angle, aim_angle;
  bool winding_up;
  int power;
};

std::vector<DrawCall> DrawList(const View& s, const Pictures& p) {
  std::vector<DrawCall> calls;
  const int tile_y = static_cast<int>(0 - s.camera_y);
  for (int n = 0; n > -32000; n -= 640) {
    calls.push_back({&p.background,
                     {static_cast<int>(n - s.camera_x), tile_y, 0, 9360, 1.0, 1.0, 0.0}});
  }
  const int arm_x = static_cast<int>(580 - s.camera_x);
  const int arm_y = static_cast<int>(364 - s.camera_y);
  calls.push_back({&p.upper_arm, {arm_x, arm_y, 300, 96, 1.0, 1.0, s.arm_angle}});
  calls.push_back({&p.fruit,
                   {static_cast<int>((s.fruit_x - s.camera_x) + 250),
                    static_cast<int>(s.fruit_y - s.camera_y), 200, 40, 1.5, 1.5,
                    s.arm_angle}});
  calls.push_back({&p.lower_arm, {arm_x, arm_y, 300, 32, 1.0, 1.0, s.arm_angle}});
  if (s.winding_up) {
    calls.push_back({&p.line,
                     {static_cast<int>(620 - s.camera_x), 330, 0, 0, 3.0, 3.0, s.aim_angle}});
  }
  calls.push_back({&p.frame, {400, 10, 0, 0, 1.0, 1.0, 0.0}});
  const double bar = s.power * 0.0306;
  calls.push_back({&p.line, {405, 12, 0, 0, bar, 28.0, 0.0}});
  return calls;
}

// At rest before the first click; mid wind-up with the aim line; high in
// the sky after a long throw (two tiles 639 apart, arm far off screen).
const View kRest{0, 0, 300, 10, 0.0, 0.0, false, 50};
const View kWindUp{0, 0, 300, 330, -13.1, -0.7, true, 50};
const View kSky{-5000.3, -8810, -4640.3, -8610, -25.92, -0.7, false, 50};

struct Screen {
  std::vector<std::uint32_t> pixels =
      std::vector<std::uint32_t>(kScreenWidth * kScreenHeight, 0xFF000000u);
};

void DrawWithRaster(Screen& screen, const std::vector<DrawCall>& calls) {
  const PixelTarget target{screen.pixels.data(), kScreenWidth, kScreenHeight,
                           kScreenWidth};
  for (const DrawCall& call : calls) RasterDraw(target, *call.image, call.draw);
}

void BM_OurRaster(benchmark::State& state, View view) {
  const std::vector<DrawCall> calls = DrawList(view, GamePictures());
  Screen screen;
  for (auto _ : state) {
    DrawWithRaster(screen, calls);
    benchmark::DoNotOptimize(screen.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_OurRaster, rest, kRest)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OurRaster, wind_up, kWindUp)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OurRaster, sky, kSky)->Unit(benchmark::kMicrosecond);

#ifdef PELORA_HAVE_PIXMAN

// pixman blends premultiplied colour: each picture needs a converted copy.
struct PixmanPicture {
  std::vector<std::uint32_t> pixels;
  pixman_image_t* image;
};

PixmanPicture ToPixman(const KitImage& picture) {
  PixmanPicture out{{}, nullptr};
  out.pixels.reserve(picture.pixels.size());
  for (std::uint32_t px : picture.pixels) {
    const std::uint32_t a = px >> 24;
    auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    out.pixels.push_back(a << 24 | mul(px >> 16 & 0xFF) << 16 |
                         mul(px >> 8 & 0xFF) << 8 | mul(px & 0xFF));
  }
  out.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, picture.width, picture.height,
                                       out.pixels.data(), picture.width * 4);
  pixman_image_set_filter(out.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_set_repeat(out.image, PIXMAN_REPEAT_NONE);
  return out;
}

// One draw: unscaled ones as plain offset composites, the others through a
// transform biased by one fixed-point unit, so that a centre on a texel edge
// takes the texel after it as ours does. Composite boxes stay inside the
// picture's screen box.
void PixmanDraw(pixman_image_t* dst, const KitImage& picture, pixman_image_t* src,
                const PivotDraw& d, bool bias) {
  if (d.scale_x == 0 || d.scale_y == 0) return;
  if (d.angle == 0 && d.scale_x == 1 && d.scale_y == 1) {
    const int left = d.x - d.pivot_x, top = d.y - d.pivot_y;
    const int x0 = std::max(0, left), y0 = std::max(0, top);
    const int x1 = std::min(kScreenWidth, left + picture.width);
    const int y1 = std::min(kScreenHeight, top + picture.height);
    if (x0 >= x1 || y0 >= y1) return;
    pixman_image_set_transform(src, nullptr);
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, x0 - left, y0 - top,
                             0, 0, x0, y0, x1 - x0, y1 - y0);
    return;
  }
  const double c = std::cos(d.angle), s = std::sin(d.angle);
  double min_x = 1e300, max_x = -1e300, min_y = 1e300, max_y = -1e300;
  for (int k = 0; k < 4; ++k) {
    const double du = d.scale_x * ((k & 1 ? picture.width : 0) - d.pivot_x);
    const double dv = d.scale_y * ((k & 2 ? picture.height : 0) - d.pivot_y);
    const double X = d.x + c * du - s * dv, Y = d.y + s * du + c * dv;
    min_x = std::min(min_x, X), max_x = std::max(max_x, X);
    min_y = std::min(min_y, Y), max_y = std::max(max_y, Y);
  }
  const int x0 = std::max(0, static_cast<int>(std::floor(min_x)));
  const int y0 = std::max(0, static_cast<int>(std::floor(min_y)));
  const int x1 = std::min(kScreenWidth, static_cast<int>(std::ceil(max_x)));
  const int y1 = std::min(kScreenHeight, static_cast<int>(std::ceil(max_y)));
  if (x0 >= x1 || y0 >= y1) return;
  // Relative to the pivot's screen point, so that the 16.16 translation is
  // exact and rounding of the matrix grows only with the distance from it.
  const double e = bias ? pixman_fixed_to_double(pixman_fixed_e) : 0.0;
  pixman_transform_t t = {{
      {pixman_double_to_fixed(c / d.scale_x), pixman_double_to_fixed(s / d.scale_x),
       pixman_double_to_fixed(d.pivot_x + e)},
      {pixman_double_to_fixed(-s / d.scale_y), pixman_double_to_fixed(c / d.scale_y),
       pixman_double_to_fixed(d.pivot_y + e)},
      {0, 0, pixman_fixed_1},
  }};
  pixman_image_set_transform(src, &t);
  pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, x0 - d.x, y0 - d.y, 0, 0,
                           x0, y0, x1 - x0, y1 - y0);
}

struct PixmanScene {
  std::vector<PixmanPicture> pictures;  // in the order of GamePictures
  std::vector<pixman_image_t*> source;  // per draw call
};

PixmanScene MakePixmanScene(const std::vector<DrawCall>& calls) {
  const Pictures& p = GamePictures();
  const KitImage* all[] = {&p.background, &p.upper_arm, &p.lower_arm,
                           &p.fruit,      &p.line,      &p.frame};
  PixmanScene scene;
  for (const KitImage* picture : all) scene.pictures.push_back(ToPixman(*picture));
  for (const DrawCall& call : calls) {
    for (std::size_t k = 0; k < 6; ++k) {
      if (all[k] == call.image) scene.source.push_back(scene.pictures[k].image);
    }
  }
  return scene;
}

void FreePixmanScene(PixmanScene& scene) {
  for (PixmanPicture& picture : scene.pictures) pixman_image_unref(picture.image);
}

void DrawWithPixman(pixman_image_t* dst, const std::vector<DrawCall>& calls,
                    const PixmanScene& scene, bool bias) {
  for (std::size_t k = 0; k < calls.size(); ++k) {
    PixmanDraw(dst, *calls[k].image, scene.source[k], calls[k].draw, bias);
  }
}

// Pixels where pixman's frame differs from ours by more than the rounding
// of premultiplication (2 per channel): other texels sampled.
int DifferingPixels(const View& view, bool bias) {
  const std::vector<DrawCall> calls = DrawList(view, GamePictures());
  Screen ours, theirs;
  DrawWithRaster(ours, calls);
  PixmanScene scene = MakePixmanScene(calls);
  pixman_image_t* dst = pixman_image_create_bits(
      PIXMAN_x8r8g8b8, kScreenWidth, kScreenHeight, theirs.pixels.data(), kScreenWidth * 4);
  DrawWithPixman(dst, calls, scene, bias);
  pixman_image_unref(dst);
  FreePixmanScene(scene);
  int differing = 0;
  for (std::size_t k = 0; k < ours.pixels.size(); ++k) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = ours.pixels[k] >> shift & 0xFF, b = theirs.pixels[k] >> shift & 0xFF;
      if (std::abs(a - b) > 2) {
        ++differing;
        break;
      }
    }
  }
  return differing;
}

void BM_Pixman(benchmark::State& state, View view) {
  const std::vector<DrawCall> calls = DrawList(view, GamePictures());
  PixmanScene scene = MakePixmanScene(calls);
  Screen screen;
  pixman_image_t* dst = pixman_image_create_bits(
      PIXMAN_x8r8g8b8, kScreenWidth, kScreenHeight, screen.pixels.data(), kScreenWidth * 4);
  for (auto _ : state) {
    DrawWithPixman(dst, calls, scene, true);
    benchmark::DoNotOptimize(screen.pixels.data());
    benchmark::ClobberMemory();
  }
  pixman_image_unref(dst);
  FreePixmanScene(scene);
  state.counters["differing_px"] = DifferingPixels(view, true);
  state.counters["differing_px_unbiased"] = DifferingPixels(view, false);
}
BENCHMARK_CAPTURE(BM_Pixman, rest, kRest)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pixman, wind_up, kWindUp)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pixman, sky, kSky)->Unit(benchmark::kMicrosecond);

#endif  // PELORA_HAVE_PIXMAN

}  // namespace
