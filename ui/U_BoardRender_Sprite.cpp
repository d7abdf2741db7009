// Piece sprites: the alpha-weighted sprite filter, the soft drop shadow and
// refinement one sprite at a time.
#include "U_BoardRender_Pixels.h"

namespace {

// A fully opaque pixel casts a shadow of 96 before blurring.
constexpr int ShadowStrength = 96;   // of 255
constexpr int ShadowBlurPasses = 3;  // three box blurs come close to a Gaussian

}  // namespace

// Code 1 gives index 0 and code -1 gives 5 + 1 = 6, so Black's six sprites follow White's, pawn
// first, as CutPieceSheet orders its sources. A code outside both ranges gives -1, which must not
// be used as an index.
int PieceSpriteIndex(int Piece) {
  if (Piece >= Pawn && Piece <= King) return Piece - 1;
  if (Piece <= -Pawn && Piece >= -King) return 5 - Piece;
  return -1;
}

// n sub-samples per output pixel, each split linearly between its two
// neighbouring source pixels; n >= S / Cell lets every source pixel count.
std::vector<TContributions> SpriteFilterWeights(int SourceSize, int Cell, int Quality) {
  // The division rounds up: a source of 256 on a cell of 60 needs 315 / 60 = 5 sub-samples, even
  // when Quality is 2.
  const int n = std::max(Quality, (SourceSize + Cell - 1) / Cell);
  const int last = SourceSize - 1;
  // Whole numbers are source pixel centres, hence the final - 0.5. Enlarging can step outside:
  // source 2, cell 4, n 1 starts at 0.5 * 2 / 4 - 0.5 = -0.25, which limit brings back to pixel 0.
  auto position = [&](int i, int k) { return (i * n + k + 0.5) * SourceSize / (n * Cell) - 0.5; };
  auto limit = [&](int index) { return std::clamp(index, 0, last); };
  std::vector<TContributions> weights(Cell);
  for (int i = 0; i < Cell; ++i) {
    TContributions& w = weights[i];
    w.First = limit(static_cast<int>(std::floor(position(i, 0))));
    // One pixel past the last sample's floor, because that sample also gives a share to its right
    // neighbour.
    const int end = std::min(last, limit(static_cast<int>(std::floor(position(i, n - 1)))) + 1);
    w.Weights.assign(end - w.First + 1, 0.0);
    for (int k = 0; k < n; ++k) {
      const double p = position(i, k);
      const double q = std::floor(p);
      const double t = p - q;
      // Each sub-sample hands out 1 / n in total, so a pixel's weights sum to 1. At the borders
      // both shares can fall on the same clamped pixel, so they must be added, not assigned.
      w.Weights[limit(static_cast<int>(q)) - w.First] += (1 - t) / n;
      w.Weights[limit(static_cast<int>(q) + 1) - w.First] += t / n;
    }
  }
  return weights;
}

// Colours are averaged weighted by alpha, so transparent pixels add none.
TPieceSprite ResampleSprite(const TPieceSource& Source, int Cell, int Quality) {
  TPieceSprite sprite;
  const size_t area = static_cast<size_t>(Cell) * Cell;
  sprite.Color.assign(area, TRGB{});
  sprite.Alpha.assign(area, 0);
  const int s = Source.Size;
  // An empty source gives a transparent sprite, and never reaches the filter, where last would be
  // -1 and the clamp range invalid.
  if (s == 0) return sprite;
  const std::vector<TContributions> weights = SpriteFilterWeights(s, Cell, Quality);

  // The filter runs across first, giving s rows of Cell columns, then down. The sums between stay
  // unrounded so that rounding happens once.
  std::vector<TPremultiplied> across(static_cast<size_t>(s) * Cell);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < Cell; ++x) {
      const TContributions& w = weights[x];
      TPremultiplied& sum = across[static_cast<size_t>(y) * Cell + x];
      for (size_t k = 0; k < w.Weights.size(); ++k) {
        const size_t j = static_cast<size_t>(y) * s + w.First + k;
        const double wa = w.Weights[k] * Source.Alpha[j];
        const TRGB& p = Source.Color[j];
        sum.A += wa;
        sum.R += wa * p.R;
        sum.G += wa * p.G;
        sum.B += wa * p.B;
      }
    }

  for (int y = 0; y < Cell; ++y) {
    const TContributions& w = weights[y];
    for (int x = 0; x < Cell; ++x) {
      TPremultiplied sum;
      for (size_t k = 0; k < w.Weights.size(); ++k) {
        const TPremultiplied& p = across[(w.First + k) * Cell + x];
        sum.A += w.Weights[k] * p.A;
        sum.R += w.Weights[k] * p.R;
        sum.G += w.Weights[k] * p.G;
        sum.B += w.Weights[k] * p.B;
      }
      const size_t i = static_cast<size_t>(y) * Cell + x;
      sprite.Alpha[i] = RoundClamp255(sum.A);
      // Dividing by the alpha sum undoes the weighting: half opaque red and half transparent gives
      // A = 127.5 and R / A = 255, so edges stay pure red. Where A is 0 the colour stays at its
      // default.
      if (sum.A > 0)
        sprite.Color[i] = {RoundClamp255(sum.R / sum.A), RoundClamp255(sum.G / sum.A), RoundClamp255(sum.B / sum.A)};
    }
  }
  return sprite;
}

// A running sum over x - R to x + R, with Stride 1 for a row and Cell for a column. The divisor
// stays fixed at the ends: 90, 90, 90 with R = 1 becomes 60, 90, 60. In and Out must not overlap,
// since in(x - R) is read after Out has passed it.
void BoxBlurLine(const uint8_t* In, uint8_t* Out, int Count, int Stride, int R) {
  auto in = [&](int i) { return static_cast<int>(In[static_cast<ptrdiff_t>(i) * Stride]); };
  const int divisor = 2 * R + 1;
  int sum = 0;
  for (int i = 0; i <= std::min(R, Count - 1); ++i) sum += in(i);
  for (int x = 0; x < Count; ++x) {
    Out[static_cast<ptrdiff_t>(x) * Stride] = static_cast<uint8_t>(sum / divisor);
    if (x - R >= 0) sum -= in(x - R);
    if (x + R + 1 < Count) sum += in(x + R + 1);
  }
}

// The piece's alpha moved right and down, weakened and blurred; the blur
// counts outside the cell as empty, so the shadow fades at the cell's edges.
TByteArray SpriteShadow(const TByteArray& Alpha, int Cell) {
  // All three grow with the cell but stay at least 1: a cell of 110 blurs by 3 and shifts by 3
  // right and 5 down.
  const int r = std::max(1, Cell / 36);
  const int ox = std::max(1, Cell / 28);
  const int oy = std::max(1, Cell / 22);
  TByteArray shadow(static_cast<size_t>(Cell) * Cell, 0);
  for (int y = 0; y < Cell - oy; ++y)
    for (int x = 0; x < Cell - ox; ++x)
      shadow[(y + oy) * Cell + x + ox] = static_cast<uint8_t>(Alpha[y * Cell + x] * ShadowStrength / 255);
  TByteArray work(shadow.size());
  for (int pass = 0; pass < ShadowBlurPasses; ++pass) {
    // Rows go into work and columns back into shadow, so each pass ends in shadow and no line is
    // blurred in place.
    for (int y = 0; y < Cell; ++y) BoxBlurLine(&shadow[y * Cell], &work[y * Cell], Cell, 1, r);
    for (int x = 0; x < Cell; ++x) BoxBlurLine(&work[x], &shadow[x], Cell, Cell, r);
  }
  return shadow;
}

// Writes to nothing but Sprite, which stays untouched for a cell or quality below 1. The shadow
// needs the resampled alpha, so it comes second.
void TBoardRenderer::BuildSpriteAt(int Index, int Cell, int Quality, TPieceSprite& Sprite) const {
  if (Cell < 1 || Quality < 1) return;
  Sprite = ResampleSprite((*FSources)[Index], Cell, Quality);
  Sprite.Shadow = SpriteShadow(Sprite.Alpha, Cell);
  Sprite.Samples = Quality;
}

void TBoardRenderer::BuildSprite(int Index, int Quality) { BuildSpriteAt(Index, FCellSize, Quality, FSprites[Index]); }

// Each call rebuilds one sprite and returns its index, so a caller can spread the work; -1 means
// all twelve are done.
int TBoardRenderer::RefineNextPiece() {
  if (FRefineIndex >= 12) return -1;
  const int index = FRefineIndex++;
  BuildSprite(index, RefinedQuality);
  return index;
}
