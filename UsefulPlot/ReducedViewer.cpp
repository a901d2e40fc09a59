// ReducedViewer: one spectrum of a reduced-data file in a full-page panel, on the older build
// of the graphics library (RunReducedViewer).
#include "UsefulPlot/ReducedViewer.h"

#include "fileio_WIN/Windowed.h"

int main(int argc, char** argv)
{
    return windowed::RunProgram(argc, argv, RunReducedViewer, windowed::Build::Older);
}
