// A windowed program reduced to its start and its end: the banner, then the end message
// given as argument 1. Argument 2, when given, is the version shown in the banner.
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Windowed.h"

static void RunWindowedDemo()
{
    Identity().programTitle = "WindowedDemo";
    Identity().programVersion = "1.0";
    std::string text;
    if (GetArgument(2, text) >= 0) Identity().programVersion = text;
    windowed::StartProgram();
    GetArgument(1, text);
    windowed::ErrorStop(text);
}

int main(int argc, char** argv) { return windowed::RunProgram(argc, argv, RunWindowedDemo); }
