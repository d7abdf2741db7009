// The unit holds the lesson options' record only; building it here keeps the
// declaration compiling with the commentary options it holds.
#include "U_ReviewLessons.h"
