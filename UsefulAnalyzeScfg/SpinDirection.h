#pragma once
// The selection of SpinDirection: spins whose product with a direction is below the cosine
// of an angle.
#include <array>
#include <span>
#include <vector>

// The row numbers (from 1) of the spins (3 per row) whose product with the direction scaled
// to unit length is below cos(angle in degrees), in row order; for an angle of 0 or less the
// limit is 0. False (nothing selected) when the direction has no length or is not finite.
bool SelectSpinsAwayFrom(std::span<const float> spins, int count, std::array<float, 3> direction, float angle,
                         std::vector<int>& selected);
