// BankFlatten: smooths the empty-instrument, vanadium and container runs of prepared spectra.
#include "reduction/BankFlatten.h"

#include "fileio_WIN/Program.h"

int main(int argc, char** argv) { return RunProgram(argc, argv, RunBankFlatten); }
