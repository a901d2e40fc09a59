// CoverScale: relative mask profiles from three mask measurements.
#include "reduction/CoverScale.h"

#include "fileio_WIN/Program.h"

int main(int argc, char** argv) { return RunProgram(argc, argv, RunCoverScale); }
