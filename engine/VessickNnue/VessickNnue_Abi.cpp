// Built for the baseline processor: the engine calls this before any kernel,
// so it must run where AVX2 is missing and say so.
#include "VessickNnue.h"

int32_t vessick_nnue_abi() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? VessickNnueAbiVersion : 0;
}
