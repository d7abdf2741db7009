// Window backgrounds: dark textures that repeat seamlessly, since the main
// window fills its background by tiling them.
#include <cmath>
#include <numbers>

#include "Art.h"
#include "Colour.h"
#include "Noise.h"

namespace {

// Noise with `cells` lattice steps across the tile, repeating with it.
double TiledNoise(int x, int y, int size, int cells, std::uint32_t seed, int octaves) {
  return FractalNoise(x * double(cells) / size, y * double(cells) / size, seed, octaves, cells);
}

}  // namespace

QImage MakeWoodBackground(int size) {
  const Rgb early{70, 46, 30}, late{40, 25, 16};
  const int planks = 4;
  return Paint(size, [&](int x, int y) {
    const int plank = y * planks / size;
    const double v = y - plank * double(size) / planks;
    // Each plank is shifted along the tile, so the grain differs plank to plank.
    const int xs = (x + plank * size * 3 / 7) % size;
    const double warp = FractalNoise(xs * 3.0 / size, v * 0.012, 83 + plank, 4, 3) * 4;
    const double rings = v * 0.05 + warp;
    const double band = std::pow(0.5 + 0.5 * std::sin(2 * std::numbers::pi * rings), 2.0);
    const double fibre = FractalNoise(xs * 24.0 / size, v * 0.5, 89, 3, 24) - 0.5;
    const double seam = SmoothStep(0, 3, std::min(v, double(size) / planks - 1 - v));
    const Rgb wood = Mix(early, late, std::clamp(band * 0.7 + fibre * 0.6 + 0.15, 0.0, 1.0));
    return Add(Scale(wood, 0.55 + 0.45 * seam), (HashUnit(x, y, 97) - 0.5) * 4);
  });
}

QImage MakeBlueBackground(int size) {
  const Rgb navy{24, 34, 52};
  return Paint(size, [&](int x, int y) {
    const double cloud = TiledNoise(x, y, size, 4, 101, 5) - 0.5;
    // A faint twill: diagonal threads that repeat with the tile.
    const double twill = std::sin(2 * std::numbers::pi * (x + y) * 128.0 / size) * 0.5 + 0.5;
    return Add(navy, cloud * 18 + twill * 3 + (HashUnit(x, y, 103) - 0.5) * 4);
  });
}

QImage MakeMarbleBackground(int size) {
  const Rgb stone{40, 40, 38}, vein{92, 90, 84};
  return Paint(size, [&](int x, int y) {
    const double fx = x * 3.0 / size, fy = y * 3.0 / size;
    const double turb = Turbulence(fx, fy, 107, 4, 3);
    const double phase = 2 * std::numbers::pi * (x + y) * 2.0 / size + turb * 4.5;
    const double soft = std::pow(1 - std::abs(std::sin(phase)), 3);
    const double crossing = 2 * std::numbers::pi * (2 * x - y) / size + Turbulence(fx, fy, 127, 4, 3) * 5;
    const double fine = std::pow(1 - std::abs(std::sin(crossing)), 16);
    const double cloud = TiledNoise(x, y, size, 5, 109, 5) - 0.5;
    const double veins = std::min(1.0, soft * 0.35 + fine * 0.5);
    return Add(Mix(Add(stone, cloud * 14), vein, veins), (HashUnit(x, y, 113) - 0.5) * 3);
  });
}
