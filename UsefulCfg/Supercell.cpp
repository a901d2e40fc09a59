// Supercell: a molecular configuration repeated na x nb x nc times along its box vectors.
#include "UsefulCfg/BuildingPrograms.h"

int main(int argc, char** argv)
{
    return RunProgram(argc, argv, [] { RunSupercell(SupercellKind::Molecules); });
}
