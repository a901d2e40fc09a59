#pragma once
// A value (a potential from 0 to 1) relaxed over the bond network of a configuration whose
// lower face, across the third box vector, is held at 0 and whose upper face is held at 1.
#include "config/Box.h"

#include <functional>
#include <span>
#include <vector>

// A bond of an atom: the other atom (from 0), and the face it crosses to reach it: -1 the
// lower face (the bond ends at the value 0), +1 the upper one (value 1), 0 none.
struct Bond {
    int atom = 0;
    int face = 0;
};

// The bonds of every atom (nearer than maximumLength, strictly), each list in the order of
// increasing length. Positions are reduced, three per atom; the atoms do not move, so the
// lists are found once.
std::vector<std::vector<Bond>> FindBonds(std::span<const float> reduced, int atoms, const Matrix3& box, bool truncated,
                                         float maximumLength);

// The start value of each atom: its fractional position along the third box vector.
std::vector<float> StartValues(std::span<const float> reduced, int atoms);

struct SweepResult {
    float rms = 0;         // root-mean-square change over all atoms
    float lowerFlow = 0;   // through the face held at 0
    float upperFlow = 0;   // through the face held at 1
};

// One sweep in atom order: each atom with bonds takes the mean of the values at their ends
// at once, so later atoms see the new value.
SweepResult Sweep(const std::vector<std::vector<Bond>>& bonds, std::vector<float>& values);

// Sweeps until a sweep changes nothing, at most maxSweeps times, reporting each sweep.
// True when the values settled within the bound.
bool Relax(const std::vector<std::vector<Bond>>& bonds, std::vector<float>& values, int maxSweeps,
           const std::function<void(const SweepResult&)>& report);

// The area of the face across the third vector over the box length along it, 2 B11 B22 / B33
// (from the diagonal of the half-edge vectors).
float FaceFactor(const Matrix3& box);
