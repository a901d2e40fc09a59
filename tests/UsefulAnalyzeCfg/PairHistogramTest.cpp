// The cell-list histogram against the plain loop over all pairs, and the plain loop against
// hand-checked distances.
#include "UsefulAnalyzeCfg/PairHistogram.h"
#include "tests/support/BoxFixtures.h"
#include "tests/support/ThreadCounts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

struct BoxCase {
    const char* name;
    std::array<double, 9> halfEdges;  // columns are the half-edge vectors
    bool truncated;
    int atoms;
    float dr;
    float rmax;
};

// GoogleTest finds this overload by argument-dependent lookup and prints a failing case by its
// name instead of dumping its bytes.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class FastHistogram : public testing::TestWithParam<BoxCase> {};

TEST_P(FastHistogram, CountsEveryBinAsThePlainLoop)
{
    const BoxCase& c = GetParam();
    // The fixed seed draws the same atoms on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> xyz;
    int kept = 0;
    while (kept < c.atoms) {
        const float x = uniform(random), y = uniform(random), z = uniform(random);
        // Rejected points do not raise the counter, so a truncated box still ends up with exactly
        // the requested number of atoms.
        if (c.truncated && std::fabs(x) + std::fabs(y) + std::fabs(z) > 1.5f) continue;
        xyz.insert(xyz.end(), {x, y, z});
        ++kept;
    }
    xyz[0] = 1.0f;  // on the edge of the box
    xyz[4] = -1.0f;
    PairHistogramSetup setup;
    setup.atomCount = c.atoms;
    setup.typeCount = 3;
    // The ends are cumulative: 3000 atoms give {600, 600, 3000}, which is 600 atoms of type 1,
    // none of type 2 and 2400 of type 3.
    setup.ends = {c.atoms / 5, c.atoms / 5, c.atoms};  // the second type is empty
    setup.dr = c.dr;
    setup.binCount = static_cast<int>(c.rmax / c.dr);
    setup.metric = MetricOf(c.halfEdges);
    setup.truncated = c.truncated;
    std::vector<std::int64_t> plain, fast;
    HistogramPairsPlain(xyz, setup, plain);
    std::int64_t total = 0;
    for (auto n : plain) total += n;
    // Without this check two empty histograms would also agree and the comparison would prove
    // nothing.
    EXPECT_GT(total, 1000);
    for (int threads : ThreadCountsToCompare({1, 3, 8})) {
        // The same output vector is passed for each thread count, so counts left from the previous
        // call would break the equality.
        HistogramPairs(xyz, setup, fast, threads);
        ASSERT_EQ(fast, plain) << c.name << " with " << threads << " threads";
    }
}

// The cutoffs sit near geometric limits: 4.9 is just under the short half edge of 5, and 8.6 just
// under the 8.66 (15 / sqrt 3) from the centre to a hexagonal face.
const BoxCase kBoxes[] = {
    {"cubic", {10, 0, 0, 0, 10, 0, 0, 0, 10}, false, 3000, 0.05f, 4.0f},
    {"cubic_cutoff_half_box", {10, 0, 0, 0, 10, 0, 0, 0, 10}, false, 1500, 0.1f, 10.0f},
    {"triclinic", {9, 2.5, 1.5, 0, 8, -2, 0, 0, 11}, false, 3000, 0.05f, 5.0f},
    {"long_thin", {30, 0, 0, 0, 5, 0, 0, 0, 5}, false, 2000, 0.05f, 4.9f},
    {"truncated_octahedron", {10, 0, 0, 0, 10, 0, 0, 0, 10}, true, 3000, 0.05f, 3.0f},
    {"truncated_octahedron_large_cutoff", {10, 0, 0, 0, 10, 0, 0, 0, 10}, true, 2000, 0.05f, 8.6f},
};

INSTANTIATE_TEST_SUITE_P(Boxes, FastHistogram, testing::ValuesIn(kBoxes),
                         [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST(PairDistance, MinimumImageByHand)
{
    // Reduced coordinates have a period of 2, so the difference 1.8 wraps to -0.2, and times the
    // half edge 5 that is a distance of 1.
    const Matrix3 cube = MetricOf({5, 0, 0, 0, 5, 0, 0, 0, 5});  // edge 10
    const float a[3] = {0.9f, 0.0f, 0.0f}, b[3] = {-0.9f, 0.0f, 0.0f};
    EXPECT_NEAR(PairDistance(a, b, cube, false), 1.0f, 1e-5f);  // across the face, not 9
    const float c[3] = {0.45f, 0.45f, 0.45f}, d[3] = {-0.49f, -0.49f, -0.49f};
    // In the truncated octahedron the image across the hexagonal face is nearer:
    // d = (0.94, 0.94, 0.94) becomes (-0.06, ...), a distance of 5 * 0.06 * sqrt(3).
    EXPECT_NEAR(PairDistance(c, d, cube, true), 5 * 0.06f * std::sqrt(3.0f), 1e-4f);
    // In the plain cube 0.94 is below 1 on each axis, so nothing wraps and the distance stays
    // about 8.14 instead of 0.52.
    EXPECT_NEAR(PairDistance(c, d, cube, false), 5 * 0.94f * std::sqrt(3.0f), 1e-4f);
}

TEST(DistanceBin, RoundsHalfAway)
{
    EXPECT_EQ(DistanceBin(0.024f, 0.05f), 0);
    EXPECT_EQ(DistanceBin(0.075f, 0.05f), 2);  // 1.5 in float arithmetic is 1.5000001
    EXPECT_EQ(DistanceBin(0.25f, 0.5f), 1);
    EXPECT_EQ(DistanceBin(0.2499999f, 0.5f), 0);
    // The quotient, about 1e36, fits no int, and -1 reports that.
    EXPECT_EQ(DistanceBin(1e30f, 1e-6f), -1);
}

TEST(PartialIndex, OrderOfThePartials)
{
    EXPECT_EQ(PartialCount(3), 6);
    // Partials are numbered from 1 along the rows of the upper triangle; the zeros are never read
    // because b starts at a.
    const int expected[3][3] = {{1, 2, 3}, {0, 4, 5}, {0, 0, 6}};
    for (int a = 1; a <= 3; ++a)
        for (int b = a; b <= 3; ++b) EXPECT_EQ(PartialIndex(a, b, 3), expected[a - 1][b - 1]);
}

}  // namespace
