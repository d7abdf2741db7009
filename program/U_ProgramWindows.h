// The lesson and review windows the main window opens, bound at start-up.
#pragma once

#include "U_ReviewServices.h"

TWindowServices MakeWindowServices();
