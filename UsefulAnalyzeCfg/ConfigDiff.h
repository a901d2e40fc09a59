#pragma once
// The differences between two saved states of one modelling run: the moves made between them
// and how far the atoms moved, per type and in all.
#include "config/Box.h"

#include <span>
#include <vector>

// Counter of file 2 minus counter of file 1; a smaller second counter wrapped at one million.
int MoveDifference(int first, int second);

struct TypeDifference {
    float sumOfLengths = 0;  // displacement lengths added in atom order
    int moved = 0;           // atoms whose displacement is not 0
    int atoms = 0;
};

struct ConfigurationDifference {
    std::vector<TypeDifference> types;
    TypeDifference all;
};

// Displacement lengths sqrt((dx b1x)^2 + (dy b2y)^2 + (dz b3z)^2) of the atoms (reduced
// coordinates, three per atom, file 2 minus file 1, not folded) with the diagonal components
// of the half-edge vectors of `box`; the atoms are ordered by type, atomsOfType per type.
ConfigurationDifference CompareConfigurations(std::span<const float> first, std::span<const float> second,
                                              const Matrix3& box, std::span<const int> atomsOfType);

// The mean displacement length (0 for no atoms) and the percentage of atoms moved.
float MeanLength(const TypeDifference& difference);
float PercentMoved(const TypeDifference& difference);
