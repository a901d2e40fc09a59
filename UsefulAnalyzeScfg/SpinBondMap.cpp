// SpinBondMap: per magnetic atom, its mean spin correlation with its magnetic neighbours
// counted against its mean distance to its coordinating neighbours, as a .spn map.
#include "UsefulAnalyzeScfg/SpinMaps.h"
#include "fileio_WIN/Program.h"

namespace {
void RunSpinBondMap() { RunSpinMapProgram(SpinMapKind::Bond); }
}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSpinBondMap); }
