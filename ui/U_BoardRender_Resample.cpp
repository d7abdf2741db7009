// Board resampling: 16.16 fixed-point bilinear from the lit base art, and a
// separable three-lobe Lanczos filter for the pen art at its own size.
#include <numbers>

#include "U_BoardRender_Pixels.h"

namespace {

// Scales board pictures to the square output size in two ways. The bilinear way works out one list
// of taps, uses it for both columns and rows, and blends four base pixels in whole numbers. The
// Lanczos way computes separate weights for width and height, filters across into a float buffer
// and then down into the result. Both expect the source array to hold as many pixels as its stated
// size.
constexpr int BaseLast = BaseBoardSize - 1;

}  // namespace

std::vector<TBilinearTap> BilinearTaps(int OutputSize) {
  // First and last output pixels fall on the first and last base pixels. At the base size the step
  // is exactly 65536, so each pixel is copied unchanged. The max avoids dividing by zero for a
  // single pixel.
  const int64_t step = int64_t{BaseLast} * 65536 / std::max(1, OutputSize - 1);
  std::vector<TBilinearTap> taps(std::max(0, OutputSize));
  for (int i = 0; i < OutputSize; ++i) {
    const int64_t p = i * step;
    TBilinearTap& tap = taps[i];
    tap.S = static_cast<int>(p >> 16);
    tap.F = static_cast<uint32_t>(p & 65535);
    // On the last base pixel there is no right or lower neighbour; the fraction is dropped and S1
    // held back so that nothing past the edge is read.
    if (tap.S >= BaseLast) {
      tap.S = BaseLast;
      tap.F = 0;
    }
    tap.S1 = std::min(tap.S + 1, BaseLast);
  }
  return taps;
}

TRGBArray ResampleBilinear(const TRGBArray& Base, int OutputSize) {
  const std::vector<TBilinearTap> taps = BilinearTaps(OutputSize);
  TRGBArray out(static_cast<size_t>(OutputSize) * OutputSize);
  // The two weights add up to 65536, so the product stays within 32 bits. The fraction is cut off:
  // 100 and 201 at f = 32768 give 150.
  auto blend = [](uint32_t a, uint32_t b, uint32_t f) { return ((65536 - f) * a + f * b) >> 16; };
  for (int y = 0; y < OutputSize; ++y) {
    const TBilinearTap& ty = taps[y];
    const TRGB* upper = Base.data() + ty.S * BaseBoardSize;
    const TRGB* lower = Base.data() + ty.S1 * BaseBoardSize;
    TRGB* row = out.data() + static_cast<size_t>(y) * OutputSize;
    for (int x = 0; x < OutputSize; ++x) {
      const TBilinearTap& tx = taps[x];
      auto channel = [&](uint8_t TRGB::*c) {
        const uint32_t top = blend(upper[tx.S].*c, upper[tx.S1].*c, tx.F);
        const uint32_t bottom = blend(lower[tx.S].*c, lower[tx.S1].*c, tx.F);
        return static_cast<uint8_t>(blend(top, bottom, ty.F));
      };
      row[x] = {channel(&TRGB::R), channel(&TRGB::G), channel(&TRGB::B)};
    }
  }
  return out;
}

double Lanczos3(double X) {
  // At zero the formula below would divide zero by zero; its limit there is 1.
  if (std::abs(X) < 1e-8) return 1.0;
  if (std::abs(X) >= 3.0) return 0.0;
  const double px = std::numbers::pi * X;
  return (std::sin(px) / px) * (std::sin(px / 3.0) / (px / 3.0));
}

// When shrinking, the kernel is widened by the scale; when enlarging it is
// the plain three-lobe kernel. Each index's weights add up to 1.
std::vector<TBoardFilterWeights> LanczosWeights(int SourceSize, int OutputSize) {
  const double ratio = static_cast<double>(SourceSize) / OutputSize;
  const double scale = std::max(ratio, 1.0);
  const double support = 3.0 * scale;
  std::vector<TBoardFilterWeights> weights(OutputSize);
  for (int i = 0; i < OutputSize; ++i) {
    // Pixel centres are matched here, not edge pixels. From 1000 to 500, index 0 has its centre at
    // 0.5 and support 6, so it reaches from -5.5 to 6.5 and, cut at the border, uses pixels 0 to
    // 6.
    const double centre = (i + 0.5) * SourceSize / OutputSize - 0.5;
    TBoardFilterWeights& w = weights[i];
    w.First = std::max(0, static_cast<int>(std::ceil(centre - support)));
    const int last = std::min(SourceSize - 1, static_cast<int>(std::floor(centre + support)));
    double sum = 0;
    for (int j = w.First; j <= last; ++j) {
      w.Values.push_back(Lanczos3((j - centre) / scale));
      sum += w.Values.back();
    }
    // Near the borders part of the kernel is cut off; without this division flat areas there would
    // change in brightness.
    if (sum != 0)
      for (double& v : w.Values) v /= sum;
  }
  return weights;
}

TRGBArray ResampleLanczos(const TRGBArray& Source, int Width, int Height, int OutputSize) {
  const std::vector<TBoardFilterWeights> across = LanczosWeights(Width, OutputSize);
  const std::vector<TBoardFilterWeights> down = LanczosWeights(Height, OutputSize);
  // Kept as unclamped floats, since the negative lobes can push a value below 0 or above 255 and
  // the second pass still needs the excess.
  std::vector<TBoardLinearRGB> middle(static_cast<size_t>(Height) * OutputSize);
  for (int y = 0; y < Height; ++y) {
    const TRGB* row = Source.data() + static_cast<size_t>(y) * Width;
    for (int x = 0; x < OutputSize; ++x) {
      const TBoardFilterWeights& w = across[x];
      double r = 0, g = 0, b = 0;
      for (size_t k = 0; k < w.Values.size(); ++k) {
        const TRGB& p = row[w.First + k];
        r += w.Values[k] * p.R;
        g += w.Values[k] * p.G;
        b += w.Values[k] * p.B;
      }
      middle[static_cast<size_t>(y) * OutputSize + x] = {static_cast<float>(r), static_cast<float>(g),
                                                         static_cast<float>(b)};
    }
  }
  // Row by row through the intermediate buffer; each sum still adds its
  // terms in source order.
  TRGBArray out(static_cast<size_t>(OutputSize) * OutputSize);
  // Three running sums for each pixel of one output row, in the order red, green, blue; they must
  // be cleared before each row.
  std::vector<double> sums(3 * static_cast<size_t>(OutputSize));
  for (int y = 0; y < OutputSize; ++y) {
    const TBoardFilterWeights& w = down[y];
    std::fill(sums.begin(), sums.end(), 0.0);
    for (size_t k = 0; k < w.Values.size(); ++k) {
      const TBoardLinearRGB* row = middle.data() + (w.First + k) * OutputSize;
      for (int x = 0; x < OutputSize; ++x) {
        sums[3 * x] += w.Values[k] * row[x].R;
        sums[3 * x + 1] += w.Values[k] * row[x].G;
        sums[3 * x + 2] += w.Values[k] * row[x].B;
      }
    }
    // Rounding and clamping happen only here, once both passes are done, so rounding errors do not
    // build up between them.
    TRGB* target = out.data() + static_cast<size_t>(y) * OutputSize;
    for (int x = 0; x < OutputSize; ++x)
      target[x] = {RoundClamp255(sums[3 * x]), RoundClamp255(sums[3 * x + 1]), RoundClamp255(sums[3 * x + 2])};
  }
  return out;
}
