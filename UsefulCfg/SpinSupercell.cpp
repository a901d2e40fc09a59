// SpinSupercell: a spin configuration repeated as Supercell repeats its atoms, row for row.
#include "UsefulCfg/BuildingPrograms.h"

int main(int argc, char** argv)
{
    return RunProgram(argc, argv, [] { RunSupercell(SupercellKind::Spins); });
}
