#pragma once
// Lets a build put its own error stop in place of the console one, so that the library's
// fatal errors end a windowed program the way the program's own ends do.
#include <string_view>

// A handler ends the program (through EndProgram) and does not return.
using ErrorStopHandler = void (*)(std::string_view message, int status);

// nullptr restores the console error stop.
void SetErrorStopHandler(ErrorStopHandler handler);
ErrorStopHandler CurrentErrorStopHandler();
