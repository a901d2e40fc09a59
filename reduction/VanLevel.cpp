// VanLevel: smooths the empty-instrument, vanadium and container sums of the first diffractometer.
#include "reduction/VanLevel.h"

#include "fileio_WIN/Program.h"

int main(int argc, char** argv) { return RunProgram(argc, argv, RunVanLevel); }
