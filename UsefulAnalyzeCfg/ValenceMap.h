#pragma once
// ValenceMap's science: the bond-valence sum that a test ion would have at each point of a
// regular grid over a region of the box, the coordination condition, and the volume of the
// points whose sum lies within a tolerance of a target valence.
#include "UsefulAnalyzeCfg/BondValence.h"
#include "config/Box.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// What the map needs to know, fixed at the first configuration of a set.
struct ValenceMapSetup {
    std::vector<BondLaw> bonds;  // in the order asked
    float largestDistance = 0;   // rmax
    float target = 0;            // V0; 0 makes a map, anything else counts a volume
    float tolerance = 0;
    int coordinationPosition = 0;   // c, a place in `bonds` from 1
    int coordinationMinimum = 0;    // nc
    float coordinationRadius = 0;   // rc
    Matrix3 metric;
    bool truncated = false;
    // Every image of an atom within rmax counts (a box too small for one image per atom);
    // see NeedsImages.
    bool images = false;
    std::array<int, 3> imageReach{};  // translations 2n with |n_k| up to this (see ImageReach)
    std::array<float, 3> lower{};     // region, reduced (-1 .. 1)
    std::array<float, 3> width{};     // upper - lower
    std::array<float, 3> shift{};     // doubled shift, reduced
    std::array<int, 3> points{};      // n1, n2, n3 (at least 2 each)

    bool volumeMode() const { return target != 0.0f; }
    // The reduced position of point (i1, i2, i3), counted from 0: lower + i w/(n - 1) - 2s.
    std::array<float, 3> Position(int i1, int i2, int i3) const
    {
        const int i[3] = {i1, i2, i3};
        std::array<float, 3> x;
        for (int k = 0; k < 3; ++k)
            x[k] = lower[k] + static_cast<float>(i[k]) * (width[k] / static_cast<float>(points[k] - 1)) - shift[k];
        return x;
    }
};

// True when an atom can have more than one image within rmax: when rmax exceeds the radius
// of the largest sphere inside the box. Within that radius the folded difference is the only
// image that can be near enough.
bool NeedsImages(float largestDistance, float inscribedRadius);
// How far the translations 2n (and 2n + (1,1,1) in a truncated octahedron) must reach on each
// axis for every image within rmax: ceil((rmax/h_k + 2)/2), h_k the distance between the
// centre and face k of the box.
std::array<int, 3> ImageReach(const Matrix3& metric, float largestDistance);

// Point states of a set.
enum class PointState : std::uint8_t {
    Met = 0,        // the coordination condition held in every configuration so far
    Failed = 1,     // it failed in at least one configuration of the set
    Unbounded = 2,  // the sum was not a finite number (the ion on an atom, power law)
};

// The outcome of one point.
struct PointValence {
    float sum = 0;
    int coordination = 0;
    bool stoppedEarly = false;  // volume mode: the sum passed V0 + tol
};

// One configuration: every grid point evaluated through the neighbour grid, which the caller
// has built over `positions` (3 per atom, `ends` the cumulative counts of the types), on
// all cores. In map mode the point's sum is added to `grid` (n1 n2 n3, the third index
// fastest) and `state` is updated; the return value is the number of points within the
// tolerance whose coordination was met (volume mode). The result is the same on any number
// of threads.
std::int64_t MapValences(std::span<const float> positions, std::span<const int> ends, const ValenceMapSetup& setup,
                         std::vector<float>& grid, std::vector<PointState>& state, int threads = 0);

// One point by the plain loop over every atom of each bonding type (the reference).
PointValence EvaluatePointPlain(std::span<const float> positions, std::span<const int> ends,
                                const ValenceMapSetup& setup, const std::array<float, 3>& ion);

// The values written for a set of `configurations`: each sum divided by the number of
// configurations; a point that failed the coordination condition gets the floor value (the
// smallest mean of the points that met it, 0 when none did), a point whose sum was not
// finite the ceiling value (the largest such mean, 0 when none). Both are the same whatever
// the order in which the points were visited. `floor` receives the floor value.
std::vector<float> FinishMap(const std::vector<float>& grid, const std::vector<PointState>& state,
                             int configurations, float* floor = nullptr);
