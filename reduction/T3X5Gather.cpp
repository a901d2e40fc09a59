// T3X5Gather: prepares the raw files of the second diffractometer.
#include "reduction/T3X5Gather.h"

#include "fileio_WIN/Windowed.h"

int main(int argc, char** argv) { return windowed::RunProgram(argc, argv, RunT3X5Gather); }
