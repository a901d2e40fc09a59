// SpinBridgeMap: per pair of neighbouring magnetic atoms, their spin correlation counted
// against the M-C-M angle at the coordinating atom nearest the middle of their bond, as a .spn map.
#include "UsefulAnalyzeScfg/SpinMaps.h"
#include "fileio_WIN/Program.h"

namespace {
void RunSpinBridgeMap() { RunSpinMapProgram(SpinMapKind::Bridge); }
}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSpinBridgeMap); }
