// CurveViewer: plot files drawn group by group (RunCurveViewer).
#include "UsefulPlot/CurveViewer.h"

#include "fileio_WIN/Windowed.h"

int main(int argc, char** argv) { return windowed::RunProgram(argc, argv, RunCurveViewer); }
