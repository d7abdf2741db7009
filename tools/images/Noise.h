// Deterministic value noise for the generated board, background and piece art.
#pragma once

#include <cstdint>

// Smooth value noise in 0..1 on a unit lattice. A positive period makes the
// noise repeat every `period` lattice steps on both axes, so that a texture
// drawn from it tiles without seams.
double ValueNoise(double x, double y, std::uint32_t seed, int period = 0);

// Sum of `octaves` noise layers, each at twice the frequency and half the
// weight of the previous one; normalised to 0..1.
double FractalNoise(double x, double y, std::uint32_t seed, int octaves, int period = 0);

// Like FractalNoise, but summing |2n - 1| of each layer: ridged values in 0..1
// whose creases form the veins of marble.
double Turbulence(double x, double y, std::uint32_t seed, int octaves, int period = 0);

// A hash of three integers to 0..1, for per-pixel grain.
double HashUnit(std::int32_t x, std::int32_t y, std::uint32_t seed);

// Marble veins in 0..1: the thin creases of a sine field warped by turbulence;
// a higher sharpness gives thinner veins.
double MarbleVeins(double x, double y, std::uint32_t seed, double sharpness);
