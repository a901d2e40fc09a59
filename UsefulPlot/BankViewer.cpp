// BankViewer: the prepared spectra of the first diffractometer, page by page (RunBankViewer).
#include "UsefulPlot/BankViewer.h"

#include "fileio_WIN/Windowed.h"

int main(int argc, char** argv) { return windowed::RunProgram(argc, argv, RunBankViewer); }
