/*
 * Hashes integer lattice points to repeatable values, blends the four corners around a point into
 * smooth noise, and stacks octaves of that noise into clouds, ridges and marble veins. No state is
 * kept between calls, so pixels can be computed in any order and equal arguments give equal
 * results.
 */
#include "Noise.h"

#include <cmath>

namespace {

// The rotation between mixing in x and y keeps the two from playing the same part. Unsigned
// arithmetic lets the products wrap without undefined behaviour.
std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

double Lattice(std::int32_t x, std::int32_t y, std::uint32_t seed, int period) {
  // The second modulo brings negative coordinates into range: with period 4, x = -1 goes to -1,
  // then 3, and stays 3.
  if (period > 0) {
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
  }
  return Hash(x, y, seed) / 4294967295.0;
}

// The slope is zero at 0 and 1, so neighbouring cells join without a visible crease.
double Smooth(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

template <typename Layer>
double SumOctaves(double x, double y, std::uint32_t seed, int octaves, int period, Layer layer) {
  double sum = 0, weight = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += weight * layer(ValueNoise(x, y, seed + 101u * i, period));
    total += weight;
    weight *= 0.5;
    x *= 2;
    y *= 2;
    // Doubling the period along with the frequency makes every octave repeat over the same stretch
    // of the texture; 0 stays 0, meaning no repeat.
    period *= 2;
  }
  return sum / total;
}

}  // namespace

double HashUnit(std::int32_t x, std::int32_t y, std::uint32_t seed) { return Hash(x, y, seed) / 4294967295.0; }

double ValueNoise(double x, double y, std::uint32_t seed, int period) {
  // Floor, unlike a plain cast, keeps the fraction in 0..1 below zero: -0.25 lies in cell -1 at
  // 0.75.
  const double fx = std::floor(x), fy = std::floor(y);
  const auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
  const double tx = Smooth(x - fx), ty = Smooth(y - fy);
  const double top = Lattice(ix, iy, seed, period) * (1 - tx) + Lattice(ix + 1, iy, seed, period) * tx;
  const double bottom = Lattice(ix, iy + 1, seed, period) * (1 - tx) + Lattice(ix + 1, iy + 1, seed, period) * tx;
  return top * (1 - ty) + bottom * ty;
}

double FractalNoise(double x, double y, std::uint32_t seed, int octaves, int period) {
  return SumOctaves(x, y, seed, octaves, period, [](double n) { return n; });
}

double Turbulence(double x, double y, std::uint32_t seed, int octaves, int period) {
  return SumOctaves(x, y, seed, octaves, period, [](double n) { return std::abs(2 * n - 1); });
}

double MarbleVeins(double x, double y, std::uint32_t seed, double sharpness) {
  const double turb = Turbulence(x, y, seed, 4);
  return std::pow(1 - std::abs(std::sin((x * 0.6 + y * 0.5) * 4 + turb * 4.5)), sharpness);
}
