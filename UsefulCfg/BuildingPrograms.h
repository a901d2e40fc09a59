#pragma once
// Dialogues shared by more than one program of the folder.
#include "UsefulCfg/Supercell.h"
#include "fileio_WIN/Program.h"

// Supercell (molecules, ".cfg") and SpinSupercell (spins, ".scfg").
void RunSupercell(SupercellKind kind);
