// AVX2 kernels for the NNUE accumulators and output, 16 values a step.
#include <immintrin.h>

#include <algorithm>

#include "VessickNnue.h"

namespace {

constexpr int Lanes = 16;

__m256i Load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
void Store(int16_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// The values of each half that one block of 32-bit sums takes before it is
// widened: each madd adds at most 2 * 255 * 255 * 128 to a lane, so a block
// (16 madds a lane for each half, 32 in all) stays far inside 32 bits.
constexpr int BlockValues = 256;

// Adds clamp(x, 0, 255)^2 * weight over one step to eight 32-bit lanes. With
// |weight| <= 128 the product x * weight fits in 16 bits; madd then squares
// into exact 32-bit pairs.
__m256i AddSquaredClippedProducts(__m256i sum, __m256i x, __m256i weight) {
  const __m256i clipped = _mm256_min_epi16(_mm256_max_epi16(x, _mm256_setzero_si256()), _mm256_set1_epi16(255));
  return _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_mullo_epi16(clipped, weight), clipped));
}

__m256i Widened(__m256i sum64, __m256i sum32) {
  sum64 = _mm256_add_epi64(sum64, _mm256_cvtepi32_epi64(_mm256_castsi256_si128(sum32)));
  return _mm256_add_epi64(sum64, _mm256_cvtepi32_epi64(_mm256_extracti128_si256(sum32, 1)));
}

int64_t HorizontalSum(__m256i v) {
  const __m128i pair = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return _mm_cvtsi128_si64(pair) + _mm_extract_epi64(pair, 1);
}

}  // namespace

void vessick_acc_add(int16_t* acc, const int16_t* row, int32_t w) {
  for (int32_t i = 0; i < w; i += Lanes) Store(acc + i, _mm256_add_epi16(Load(acc + i), Load(row + i)));
}

void vessick_acc_sub(int16_t* acc, const int16_t* row, int32_t w) {
  for (int32_t i = 0; i < w; i += Lanes) Store(acc + i, _mm256_sub_epi16(Load(acc + i), Load(row + i)));
}

void vessick_acc_sub_add(int16_t* dst, const int16_t* src, const int16_t* sub, const int16_t* add, int32_t w) {
  for (int32_t i = 0; i < w; i += Lanes) {
    Store(dst + i, _mm256_add_epi16(_mm256_sub_epi16(Load(src + i), Load(sub + i)), Load(add + i)));
  }
}

void vessick_acc_sub_sub_add(int16_t* dst, const int16_t* src, const int16_t* const* rows, int32_t w) {
  const int16_t* sub1 = rows[0];
  const int16_t* sub2 = rows[1];
  const int16_t* add = rows[2];
  for (int32_t i = 0; i < w; i += Lanes) {
    const __m256i v = _mm256_sub_epi16(_mm256_sub_epi16(Load(src + i), Load(sub1 + i)), Load(sub2 + i));
    Store(dst + i, _mm256_add_epi16(v, Load(add + i)));
  }
}

int64_t vessick_output(const int16_t* us, const int16_t* them, const int16_t* weights, int32_t w) {
  __m256i sum = _mm256_setzero_si256();
  for (int32_t block = 0; block < w; block += BlockValues) {
    const int32_t end = std::min(w, block + BlockValues);
    __m256i part = _mm256_setzero_si256();
    for (int32_t i = block; i < end; i += Lanes) {
      part = AddSquaredClippedProducts(part, Load(us + i), Load(weights + i));
      part = AddSquaredClippedProducts(part, Load(them + i), Load(weights + w + i));
    }
    sum = Widened(sum, part);
  }
  return HorizontalSum(sum);
}
