// VanRatio: normalises a sample's summed spectra to vanadium.
#include "reduction/VanRatio.h"

#include "fileio_WIN/Program.h"

int main(int argc, char** argv) { return RunProgram(argc, argv, RunVanRatio); }
