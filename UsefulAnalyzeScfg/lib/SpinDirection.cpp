/*
 * Lists, by row number from 1, the spins whose component along a normalised direction is below a
 * limit.
 */
#include "UsefulAnalyzeScfg/SpinDirection.h"

#include <cmath>

bool SelectSpinsAwayFrom(std::span<const float> spins, int count, std::array<float, 3> u, float angle,
                         std::vector<int>& selected)
{
    selected.clear();
    const float length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (!(length > 0) || !std::isfinite(length)) return false;
    for (float& x : u) x /= length;
    // 180/pi in single precision, as the selection has always been made.
    const float limit = angle > 0 ? std::cos(angle / 57.295776f) : 0.0f;
    for (int j = 0; j < count; ++j) {
        const float* s = &spins[3 * static_cast<std::size_t>(j)];
        // The limit is a cosine, so it fits unit spins; an angle of 0 or less selects those over
        // 90 degrees away.
        if (u[0] * s[0] + u[1] * s[1] + u[2] * s[2] < limit) selected.push_back(j + 1);
    }
    return true;
}
