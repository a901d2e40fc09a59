// CellScope: the configuration viewer and its command loop (RunCellScope).
#include "viewer/CellScope.h"

#include "fileio_WIN/Windowed.h"

int main(int argc, char** argv) { return windowed::RunProgram(argc, argv, RunCellScope); }
