// VectorChirality: the triangles of magnetic atoms of one type as pseudo-atoms at their centres
// (a .cfg) whose spins are the triangles' vector chiralities S1 x S2 + S2 x S3 + S3 x S1 (a .scfg).
#include "UsefulAnalyzeScfg/Chirality.h"
#include "fileio_WIN/Program.h"

namespace {
void RunVectorChirality() { RunChiralityProgram(ChiralityKind::Vector); }
}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunVectorChirality); }
