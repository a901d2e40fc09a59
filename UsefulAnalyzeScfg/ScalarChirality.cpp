// ScalarChirality: the triangles of magnetic atoms of one type as pseudo-atoms at their centres
// (a .cfg) whose spins are the triangles' scalar chiralities S1 . (S2 x S3) along z (a .scfg).
#include "UsefulAnalyzeScfg/Chirality.h"
#include "fileio_WIN/Program.h"

namespace {
void RunScalarChirality() { RunChiralityProgram(ChiralityKind::Scalar); }
}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunScalarChirality); }
