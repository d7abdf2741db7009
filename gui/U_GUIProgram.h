// The desktop program: the application, the global engine, the windows in
// their order of creation, and the event loop until the main window closes.
#pragma once

#include "U_ReviewServices.h"

// Answers the program's exit code. Services are the lesson and review
// windows the main window opens.
int RunWindowProgram(int argc, char** argv, const TWindowServices& services);
