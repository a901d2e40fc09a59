#pragma once
// A configuration repeated na x nb x nc times along its box vectors. Copies are made type by
// type, molecule by molecule, and for each molecule over i (first vector), j, k (k
// fastest), so a spin configuration enlarged the same way lines up row by row with the
// enlarged atoms.
#include "config/Configuration.h"

#include <array>

enum class SupercellKind {
    Molecules,  // centres moved into each cell, Euler angles and sites copied, counters kept
    Spins,      // rows copied unchanged, counters 0
};

// The enlarged record. The input must not be truncated octahedral and every count must be
// at least 1 (the programs refuse both before calling).
Configuration MakeSupercell(const Configuration& input, const std::array<int, 3>& cells, SupercellKind kind);
