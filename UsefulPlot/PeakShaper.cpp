// PeakShaper: a Gaussian peak on a background fitted to part of a spectrum (RunPeakShaper).
#include "UsefulPlot/PeakShaper.h"

#include "fileio_WIN/Windowed.h"

int main(int argc, char** argv) { return windowed::RunProgram(argc, argv, RunPeakShaper); }
