#include "UsefulPlot/ReducedViewer.h"

#include "fileio_WIN/Windowed.h"

int main(int argc, char** argv)
{
    return windowed::RunProgram(argc, argv, RunReducedViewer, windowed::Build::Older);
}
