// RawGather: the first preparation step for the raw runs of the first diffractometer.
#include "reduction/RawGather.h"

#include "fileio_WIN/Windowed.h"

int main(int argc, char** argv) { return windowed::RunProgram(argc, argv, RunRawGather); }
