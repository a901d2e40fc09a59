#pragma once
// How far the molecule centres moved between two configurations: the squared minimum-image
// displacements per type, from which the move report takes its root-mean-square moves.
#include "config/Configuration.h"

#include <vector>

struct CentreMoves {
    std::vector<float> sumOfSquares;  // per type of `from`
    double total = 0;                 // over all types
};

// The two configurations must hold the same molecules of each type (see TypeMatches); the
// metric is that of `from`'s box, with its truncated-octahedron rule. Differences are
// from - to, per molecule, folded. Types that do not match are left at 0.
CentreMoves MeasureCentreMoves(const Configuration& from, const Configuration& to, const Matrix3& metric);

// True when `to` has type t (from 0) with as many molecules as `from`.
bool TypeMatches(const Configuration& from, const Configuration& to, int type);

// sqrt(sum / count), and 0 for a type without molecules (nothing moved).
float RootMeanSquare(float sumOfSquares, int count);
double RootMeanSquare(double sumOfSquares, int count);
