// A short reviewed game for the pictures of the review's widgets: a known
// opening trap, with classes and expected scores set by hand.
#pragma once

#include "U_ReviewTypes.h"

TReviewGame SampleReviewGame();
