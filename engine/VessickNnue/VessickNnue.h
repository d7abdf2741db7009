// The C interface of the NNUE vector-kernel library. Vectors hold w
// consecutive 16-bit values, w a multiple of 16; accumulator arithmetic wraps
// around in 16 bits, exactly as the engine's portable code does.
#pragma once

#include <cstdint>

// Answered by vessick_nnue_abi when the library can run here. Version 2 sums
// the output in 64 bits.
constexpr int32_t VessickNnueAbiVersion = 2;

#define VESSICK_NNUE_EXPORT extern "C" __attribute__((visibility("default")))

// VessickNnueAbiVersion on a processor with AVX2, 0 elsewhere.
VESSICK_NNUE_EXPORT int32_t vessick_nnue_abi();

// acc[i] += row[i].
VESSICK_NNUE_EXPORT void vessick_acc_add(int16_t* acc, const int16_t* row, int32_t w);

// acc[i] -= row[i].
VESSICK_NNUE_EXPORT void vessick_acc_sub(int16_t* acc, const int16_t* row, int32_t w);

// dst[i] = src[i] - sub[i] + add[i]; dst may be src.
VESSICK_NNUE_EXPORT void vessick_acc_sub_add(int16_t* dst, const int16_t* src, const int16_t* sub, const int16_t* add,
                                             int32_t w);

// dst[i] = src[i] - rows[0][i] - rows[1][i] + rows[2][i]; dst may be src.
VESSICK_NNUE_EXPORT void vessick_acc_sub_sub_add(int16_t* dst, const int16_t* src, const int16_t* const* rows,
                                                 int32_t w);

// The sum over i < w of clamp(us[i], 0, 255)^2 * weights[i] and of
// clamp(them[i], 0, 255)^2 * weights[w + i]; exact for weights within -128..128.
VESSICK_NNUE_EXPORT int64_t vessick_output(const int16_t* us, const int16_t* them, const int16_t* weights, int32_t w);
