#pragma once
// How far the spins turned between two spin configurations: the angles between each
// molecule's spin in the two, summed per type and overall, from which the move report takes
// its mean and root-mean-square angles in degrees.
#include "config/Configuration.h"

#include <vector>

constexpr int kMaxSpinShiftTypes = 10;

struct SpinTurns {
    std::vector<double> sum, squares;  // per type, radians
    double total = 0, totalSquares = 0;
    // A product of spins beyond +-1.0001: the spins are not unit vectors. Type and molecule
    // count from 1 (the molecule within its type); nothing after it is summed.
    bool normalised = true;
    int badType = 0, badMolecule = 0;
    float badProduct = 0;
};

// True when the two hold as many molecules, of as many types, type by type.
bool SameMolecules(const Configuration& from, const Configuration& to);

// The turn angle of every molecule: acos of the product of its two spin vectors (the first
// three values of its row), pi below -1 and 0 above 1 (rounding), and a stop beyond 1.0001.
SpinTurns MeasureSpinTurns(const Configuration& from, const Configuration& to);

// sum * 57.29578 / count and sqrt(squares / count) * 57.29578; 0 for a type without molecules.
double MeanDegrees(double sum, int count);
double RmsDegrees(double squares, int count);
