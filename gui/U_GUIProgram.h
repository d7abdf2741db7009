// The desktop program: the application, the global engine, the windows in
// their order of creation, and the event loop until the main window closes.
#pragma once

// Answers the program's exit code.
int RunWindowProgram(int argc, char** argv);
