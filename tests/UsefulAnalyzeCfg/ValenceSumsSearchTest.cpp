// ValenceSums through the pair search: the sums against the plain loop over all atoms in
// cubic, triclinic and truncated-octahedral boxes on any number of threads, and the program's
// files the same on one thread and on many.
#include "UsefulAnalyzeCfg/BondValence.h"
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "tests/support/BoxFixtures.h"
#include "tests/support/ThreadCounts.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

Matrix3 BoxOf(const std::array<double, 9>& h)
{
    Matrix3 box;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) box(r, c) = static_cast<float>(h[3 * r + c]);
    return box;
}

// The plain loop: every atom of the bonding type measured from the target atom, kept when
// strictly nearer than the radius, added from the nearest out.
ValenceSumResult PlainSums(const std::vector<float>& xyz, const Matrix3& metric, bool truncated,
                           const std::vector<int>& ends, int target, float radius, const std::vector<BondLaw>& bonds,
                           const ValenceBins& bins)
{
    ValenceSumResult result;
    result.histogram.assign(static_cast<std::size_t>(bins.count), 0);
    auto first = [&](int type) { return type > 1 ? ends[type - 2] : 0; };
    double sum = 0, squares = 0;
    for (int i = first(target); i < ends[target - 1]; ++i) {
        float v = 0;
        int count = 0;
        for (const BondLaw& bond : bonds) {
            std::vector<float> r;
            for (int j = first(bond.type); j < ends[bond.type - 1]; ++j) {
                if (j == i) continue;
                const float r2 = MinimumImageSquare(metric, truncated, &xyz[3 * i], &xyz[3 * j]);
                if (r2 < radius * radius) r.push_back(std::sqrt(r2));
            }
            std::sort(r.begin(), r.end());
            for (float d : r) v += BondValence(bond, d);
            count += static_cast<int>(r.size());
        }
        const int b = ValenceBin(v, bins);
        if (b == 0) continue;
        ++result.histogram[b - 1];
        ++result.atoms;
        result.bonds += count;
        sum += v;
        squares += static_cast<double>(v) * v;
    }
    if (result.atoms > 0) {
        result.mean = sum / result.atoms;
        const double s = squares / result.atoms - result.mean * result.mean;
        result.rms = s > 0 ? std::sqrt(s) : s;
    }
    return result;
}

struct SearchRow {
    const char* name;
    std::array<double, 9> h;  // half-edge vectors as columns, row by row
    bool truncated;
    float radius;  // at most the inscribed radius, as the program asks
};

void PrintTo(const SearchRow& r, std::ostream* os) { *os << r.name; }

class ValenceSumSearch : public testing::TestWithParam<SearchRow> {};

TEST_P(ValenceSumSearch, SameAsThePlainLoopOnAnyThreads)
{
    const SearchRow& row = GetParam();
    const std::vector<int> ends{300, 800, 1500};
    const std::vector<float> xyz = RandomReduced(ends.back(), 57);
    const Matrix3 box = BoxOf(row.h);
    const BoxMetric metric = SetupBox(box, row.truncated);
    const float radius = std::min(row.radius, metric.inscribedRadius);
    const ValenceBins bins{0.01f, 0.0f, 200001};
    // Target 1 over type 2 (power law), its own type (exponential) and type 3 (a law that
    // counts bonds only); target 2 over types 1 and 2; target 3 over types 3 and 1, which are
    // not next to each other in the file; target 2 over types 1 and 3, on either side of it.
    const std::vector<std::pair<int, std::vector<BondLaw>>> targets{
        {1, {{2, kPowerLaw, 2.0f, 3.0f}, {1, kExponentialLaw, 2.1f, 0.37f}, {3, 0, 1.0f, 1.0f}}},
        {2, {{1, kPowerLaw, 1.9f, 5.0f}, {2, kPowerLaw, 1.5f, 2.0f}}},
        {3, {{3, kPowerLaw, 2.2f, 4.0f}, {1, kExponentialLaw, 1.8f, 0.4f}}},
        {2, {{3, kPowerLaw, 2.0f, 5.0f}, {1, kPowerLaw, 1.7f, 3.0f}}},
    };
    // The same positions in rows of four values, as a configuration with a spare column holds them.
    std::vector<float> rowsOfFour;
    for (std::size_t k = 0; k < xyz.size(); k += 3)
        rowsOfFour.insert(rowsOfFour.end(), {xyz[k], xyz[k + 1], xyz[k + 2], 9.0f});
    for (const auto& [target, bonds] : targets) {
        const ValenceSumResult plain =
            PlainSums(xyz, metric.metric, row.truncated, ends, target, radius, bonds, bins);
        EXPECT_GT(plain.bonds, plain.atoms);  // the sums are not empty
        for (int threads : ThreadCountsToCompare({1, 3, 8})) {
            const ValenceSumResult r = SumBondValences(xyz, 3, row.truncated, metric.metric, ends, target, radius,
                                                       bonds, bins, {}, threads);
            EXPECT_EQ(r.atoms, plain.atoms) << target << ", " << threads << " threads";
            EXPECT_EQ(r.bonds, plain.bonds) << target << ", " << threads << " threads";
            EXPECT_EQ(r.histogram, plain.histogram) << target << ", " << threads << " threads";
            EXPECT_EQ(r.mean, plain.mean) << target << ", " << threads << " threads";
            EXPECT_EQ(r.rms, plain.rms) << target << ", " << threads << " threads";
            const ValenceSumResult rows = SumBondValences(rowsOfFour, 4, row.truncated, metric.metric, ends, target,
                                                          radius, bonds, bins, {}, threads);
            EXPECT_EQ(rows.bonds, plain.bonds) << target << ", rows of four, " << threads << " threads";
            EXPECT_EQ(rows.histogram, plain.histogram) << target << ", rows of four, " << threads << " threads";
            EXPECT_EQ(rows.mean, plain.mean) << target << ", rows of four, " << threads << " threads";
        }
    }
}

const SearchRow kSearchRows[] = {
    {"Cube", {12, 0, 0, 0, 12, 0, 0, 0, 12}, false, 3.5f},
    {"Triclinic", {11, 2, -1.5, 0, 10, 2.5, 0, 0, 9.5}, false, 3.0f},
    {"TruncatedOctahedron", {13, 0, 0, 0, 13, 0, 0, 0, 13}, true, 4.0f},
    {"RadiusOfTheInscribedSphere", {5, 0, 0, 0, 5.5, 0, 0, 0, 6}, false, 100.0f},
    {"OctahedronToItsInscribedSphere", {6, 0, 0, 0, 6, 0, 0, 0, 6}, true, 100.0f},
};
INSTANTIATE_TEST_SUITE_P(Boxes, ValenceSumSearch, testing::ValuesIn(kSearchRows),
                         [](const auto& info) { return info.param.name; });

// The trace names each bond of the exponential law in the order of the sorted neighbours.
TEST(ValenceSumSearch, TraceFollowsTheAtomsAndTheSortedNeighbours)
{
    // Atom 1 (type 1) with type-2 neighbours at 3, 1 and 2 along x; atom 2 (type 1) with none.
    const float h = 10.0f;
    const std::vector<float> xyz{0, 0, 0, 0.5f, 0.5f, 0.5f, 0.3f, 0, 0, -0.1f, 0, 0, 0, 0.2f, 0};
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = h;
    std::vector<std::pair<int, int>> calls;
    const ValenceSumResult r =
        SumBondValences(xyz, 3, false, SetupBox(box, false).metric, std::vector<int>{2, 5}, 1, 3.5f,
                        std::vector<BondLaw>{{2, kExponentialLaw, 1.0f, 1.0f}, {2, kPowerLaw, 1.0f, 1.0f}},
                        {0.01f, 0.0f, 1001}, [&](int atom, int n) { calls.emplace_back(atom, n); });
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(r.bonds, 6);
    // exp(0) + exp(-1) + exp(-2) + 1 + 1/2 + 1/3, added in that order.
    const float v = ((((std::exp(0.0f) + std::exp(-1.0f)) + std::exp(-2.0f)) + 1.0f) + 0.5f) + 1.0f / 3.0f;
    EXPECT_EQ(r.histogram[ValenceBin(v, {0.01f, 0.0f, 1001}) - 1], 1);
}

// Atoms of equal valence: the R.M.S. deviation is 0, never the negative rounding residue of
// the variance. 125 type-1 atoms on a grid 37.5 A apart, each with one type-2 neighbour
// 1.5625 A along x; the coordinates are exact in binary, so every bond has the same length
// and every atom the same valence. Summing 125 squares rounds, and for about half of all
// valences the variance comes out a few units of its last place below 0: four laws make sure
// such a valence is among them.
TEST(ValenceSumSearch, EqualValencesHaveNoSpread)
{
    std::vector<float> xyz;
    const float grid[] = {-0.75f, -0.375f, 0.0f, 0.375f, 0.75f};
    for (int type = 1; type <= 2; ++type)
        for (float a : grid)
            for (float b : grid)
                for (float c : grid) xyz.insert(xyz.end(), {a + (type == 2 ? 0.015625f : 0.0f), b, c});
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = 100.0f;
    for (float r0 : {1.7f, 1.9f, 1.95f, 2.1f}) {
        const ValenceSumResult r = SumBondValences(xyz, 3, false, SetupBox(box, false).metric, std::vector<int>{125, 250},
                                                   1, 3.0f, std::vector<BondLaw>{{2, kExponentialLaw, r0, 0.37f}},
                                                   {0.01f, 0.0f, 1001}, {});
        ASSERT_EQ(r.atoms, 125) << r0;
        ASSERT_EQ(r.bonds, 125) << r0;
        EXPECT_NEAR(r.mean, std::exp((r0 - 1.5625) / 0.37), 1e-5) << r0;  // the law by hand
        EXPECT_EQ(r.rms, 0.0) << r0;
    }
}

// The program's files are the same bytes on one thread and on eight.
TEST(ValenceSumsProgram, SameFilesOnOneThreadAndOnMany)
{
    TempDirectory dir;
    const std::vector<int> counts{600, 900};
    const std::vector<float> xyz = RandomReduced(1500, 91);
    for (int k = 1; k <= 2; ++k) {
        const int unit = FreeUnit();
        ASSERT_EQ(OpenWrite(unit, (dir / ("tri.cfg" + std::to_string(k))).string(), ""), 0);
        std::vector<float> moved(xyz);
        for (float& x : moved) x = x * (k == 1 ? 1.0f : 0.999f);
        WriteAtomicConfiguration("triclinic", 0, 0, 0, 0, false, BoxOf({11, 2, -1.5, 0, 10, 2.5, 0, 0, 9.5}), 1500,
                                 2, counts, moved, unit);
        ASSERT_TRUE(CloseUnit(unit));
    }
    const std::string answers = "0.02 0 20\n2\n1\n3.2\n2\n2\n1\n1.9 5\n1\n2\n2.2 0.37\n2\n2.8\n1\n1\n1\n1.9 6\n";
    std::string files[2][2];
    for (int run = 0; run < 2; ++run) {
        const std::string name = "r" + std::to_string(run);
        dir.Write(name + ".par", answers + name + "\n1\n2\ntri\n0\n" + name + "set\n");
        const ProgramRun result =
            RunBuiltProgram("ValenceSums", {name}, "", dir.path(), {{"OMP_NUM_THREADS", run == 0 ? "1" : "8"}});
        ASSERT_EQ(result.status, 0) << result.output;
        files[run][0] = dir.Read(name + ".bvs");
        files[run][1] = dir.Read(name + "set.bvs");
    }
    EXPECT_EQ(files[0][0], files[1][0]);
    EXPECT_EQ(files[0][1], files[1][1]);
    EXPECT_NE(files[0][0].find("   2   1\n"), std::string::npos) << files[0][0];
}

}  // namespace
