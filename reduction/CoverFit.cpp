// CoverFit: fits the mask slit model to mask profiles.
#include "reduction/CoverFit.h"

#include "fileio_WIN/Program.h"

int main(int argc, char** argv) { return RunProgram(argc, argv, RunCoverFit); }
