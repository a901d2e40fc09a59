// FactorViewer: a structure-factor set as three stacked panels (RunFactorViewer).
#include "UsefulPlot/FactorViewer.h"

#include "fileio_WIN/Windowed.h"

int main(int argc, char** argv) { return windowed::RunProgram(argc, argv, RunFactorViewer); }
