// The polyhedron face search: the search over the ligand window pairs gives the rings of the
// plain six-deep loop over every ligand, in its order, on hand-made polyhedra (with their ring
// counts worked out by hand) and on random ligand clouds; and CellScope draws the octahedra
// of a perovskite supercell folded into a smaller displayed cell in seconds, as the same
// picture that the unfolded cell gives, with a line before a search that may take long.
#include "tests/UsefulPlot/Picture.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/CellScopePictureFiles.h"
#include "viewer/Pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using Rings = std::vector<std::vector<int>>;

// ---- the plain search, every ligand at every depth, kept as the oracle

Rings PlainFaces(const std::vector<Vector3>& points, float l2min, float l2max)
{
    Rings rings;
    const int n = static_cast<int>(points.size());
    const auto sub = [](const Vector3& a, const Vector3& b) { return Vector3{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    const auto dot = [](const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const auto in = [&](const Vector3& d) { return l2min <= dot(d, d) && dot(d, d) <= l2max; };
    const auto flat = [&](const Vector3& u, const Vector3& s) { return std::fabs(dot(u, s)) / std::sqrt(dot(s, s)) <= 0.05f; };
    const auto P = [&](int k) { return points[static_cast<std::size_t>(k)]; };
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) {
            const Vector3 s1 = sub(P(a), P(b));
            if (!in(s1)) continue;
            for (int c = 0; c < n; ++c) {
                if (c == a || c == b) continue;
                const Vector3 s2 = sub(P(b), P(c));
                if (!in(s2)) continue;
                Vector3 u{s1[1] * s2[2] - s1[2] * s2[1], s1[2] * s2[0] - s1[0] * s2[2], s1[0] * s2[1] - s1[1] * s2[0]};
                const float length = std::sqrt(dot(u, u));
                for (float& x : u) x /= length;
                for (int e = 0; e < n; ++e) {
                    if (e == b || e == c) continue;
                    const Vector3 s3 = sub(P(c), P(e));
                    if (!in(s3)) continue;
                    if (e == a) {
                        rings.push_back({a, b, c});
                        continue;
                    }
                    if (n < 4 || !flat(u, s3)) continue;
                    for (int f = 0; f < n; ++f) {
                        if (f == e || f == b || f == c) continue;
                        const Vector3 s4 = sub(P(e), P(f));
                        if (!in(s4)) continue;
                        if (f == a) {
                            rings.push_back({a, b, c, e});
                            continue;
                        }
                        if (n < 5 || !flat(u, s4)) continue;
                        for (int g = 0; g < n; ++g) {
                            if (g == f || g == e || g == b || g == c) continue;
                            const Vector3 s5 = sub(P(f), P(g));
                            if (!in(s5)) continue;
                            if (g == a)
                                rings.push_back({a, b, c, e, f});
                            else if (n >= 6 && flat(u, s5) && in(sub(P(g), P(a))))
                                rings.push_back({a, b, c, e, f, g});
                        }
                    }
                }
            }
        }
    return rings;
}

Rings FastFaces(const std::vector<Vector3>& points, float l2min, float l2max)
{
    Rings rings;
    PolyhedronFaceSearch(points, l2min, l2max).Search([&](std::span<const int> ring) {
        rings.emplace_back(ring.begin(), ring.end());
    });
    return rings;
}

// ---- ligand sets

std::vector<Vector3> Ring(int count, float radius, float z, float turn = 0)
{
    std::vector<Vector3> points;
    for (int k = 0; k < count; ++k) {
        const double phi = 2 * M_PI * (k + turn) / count;
        points.push_back({static_cast<float>(radius * std::cos(phi)), static_cast<float>(radius * std::sin(phi)), z});
    }
    return points;
}

std::vector<Vector3> Join(std::vector<Vector3> a, const std::vector<Vector3>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Vector3> Cloud(int count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<float> gauss;
    std::vector<Vector3> points;
    for (int k = 0; k < count; ++k) {
        Vector3 p{gauss(generator), gauss(generator), gauss(generator)};
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (float& x : p) x *= 2 / length;
        points.push_back(p);
    }
    return points;
}

struct FaceCase {
    std::string name;
    std::vector<Vector3> ligands;
    float lmin, lmax;     // the ligand window
    long expectedRings;   // worked out by hand; -1: only as the plain search finds them
};

class PolyhedronFaces : public testing::TestWithParam<FaceCase> {};

TEST_P(PolyhedronFaces, TheRingsOfThePlainSearchInItsOrder)
{
    const FaceCase& c = GetParam();
    const Rings plain = PlainFaces(c.ligands, c.lmin * c.lmin, c.lmax * c.lmax);
    const Rings fast = FastFaces(c.ligands, c.lmin * c.lmin, c.lmax * c.lmax);
    if (c.expectedRings >= 0) {
        EXPECT_EQ(static_cast<long>(plain.size()), c.expectedRings);
    }
    EXPECT_EQ(fast, plain);
}

// An octahedron of 2 A: 8 triangles met from 3 starting pairs each, and the 3 squares through
// its middle from 4 each (a ring of four has 8 starts and directions, half with a < b).
const std::vector<Vector3> kOctahedron{{2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}, {0, 0, 2}, {0, 0, -2}};
// A cube of edge 2: its 6 faces, 4 rings each.
const std::vector<Vector3> kCube{{1, 1, 1},  {1, 1, -1},  {1, -1, 1},  {1, -1, -1},
                                 {-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}};

std::vector<Vector3> FoldedSquare(float lift)
{
    // A square of edge 2 with one corner lifted out of the plane of the other three.
    return {{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, lift}};
}

std::vector<Vector3> WithCopies(std::vector<Vector3> points)
{
    // Every corner twice, as a supercell folded into its cell puts them.
    const std::size_t n = points.size();
    for (std::size_t k = 0; k < n; ++k) points.push_back(points[k]);
    return points;
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, PolyhedronFaces,
    testing::Values(
        FaceCase{"Octahedron", kOctahedron, 2.5f, 3.0f, 8 * 3 + 3 * 4},
        FaceCase{"OctahedronWithoutTheLowerBound", kOctahedron, 0, 3.0f, 8 * 3 + 3 * 4},
        FaceCase{"WindowThatMissesTheEdges", kOctahedron, 3.0f, 3.5f, 0},
        FaceCase{"Cube", kCube, 1.9f, 2.1f, 6 * 4},
        // Square pyramid: four triangles and the base (the base's quads: 4 rings).
        FaceCase{"SquarePyramid", Join(Ring(4, 1.5f, -0.5f), {{0, 0, 1.2f}}), 1.5f, 2.3f, 4 * 3 + 4},
        // Pentagonal bipyramid: ten triangles and the pentagon round the middle (5 rings).
        FaceCase{"PentagonalBipyramid", Join(Ring(5, 2, 0), {{0, 0, 2}, {0, 0, -2}}), 2.2f, 2.9f, 10 * 3 + 5},
        // Hexagonal bipyramid: twelve triangles, the hexagon round the middle (6 rings) and the
        // three squares through both apices and two opposite corners.
        FaceCase{"HexagonalBipyramid", Join(Ring(6, 2, 0), {{0, 0, 2}, {0, 0, -2}}), 1.9f, 2.9f, 12 * 3 + 6 + 3 * 4},
        // A corner lifted to 0.05 x its edge's length out of the plane and just beyond.
        FaceCase{"SquareJustFlatEnough", FoldedSquare(0.098f), 1.9f, 2.1f, 4},
        FaceCase{"SquareFoldedTooFar", FoldedSquare(0.11f), 1.9f, 2.1f, 0},
        FaceCase{"OctahedronWithEveryCornerTwice", WithCopies(kOctahedron), 2.5f, 3.0f, -1},
        FaceCase{"CopiesInTheWindow", WithCopies(kOctahedron), 0, 3.0f, -1},
        FaceCase{"ThirtyOnASphere", Cloud(30, 11), 1.2f, 2.0f, -1},
        FaceCase{"ThirtyOnASphereWideWindow", Cloud(30, 12), 0, 4.1f, -1},
        FaceCase{"TwelveOnASphere", Cloud(12, 13), 1.0f, 3.0f, -1},
        FaceCase{"TwoSquareRings", Join(Ring(8, 2, 0.7f), Ring(8, 2, -0.7f, 0.5f)), 1.2f, 1.8f, -1}),
    [](const testing::TestParamInfo<FaceCase>& info) { return info.param.name; });

// ---- a perovskite folded into its displayed cell

// SrTiO3 (a = 3.905 A) of n x n x n cells, shifted a tenth of a cell so that no atom lies on a
// cell face: Sr (type 1), Ti (type 2, at the centres of the octahedra), O (type 3).
std::string Perovskite(int n)
{
    const double shift = 0.1;
    const std::array<double, 3> sr{0, 0, 0}, ti{0.5, 0.5, 0.5};
    const std::array<std::array<double, 3>, 3> o{{{0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}}};
    const std::vector<std::vector<std::array<double, 3>>> sitesOfType{{sr}, {ti}, {o[0], o[1], o[2]}};
    ConfigText c{{n * n * n, n * n * n, 3 * n * n * n}, {}, {n * 3.905 / 2, n * 3.905 / 2, n * 3.905 / 2}};
    for (const auto& sites : sitesOfType)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k)
                    for (const auto& f : sites)
                        c.rows.push_back({-1 + 2 * (i + f[0] + shift) / n, -1 + 2 * (j + f[1] + shift) / n,
                                          -1 + 2 * (k + f[2] + shift) / n});
    return MakeConfig(c);
}

ProgramRun DrawOctahedra(const TempDirectory& dir, const std::string& config, int unitCells)
{
    const std::string cells = std::to_string(unitCells);
    const std::string commands = "OPEN " + config + "\nUNITCELL " + cells + " " + cells + " " + cells +
                                 "\nNOBOX\nNOATOM 1 2 3\nROTATE X 20\nROTATE Y 30\nPOLYHEDRON 2 3 1.8 2.1 2.6 2.9\n"
                                 "PAGE 12 12\nPRINT " + config + ".png/png\nPLOT\nEXIT\n";
    RunOptions options;
    options.timeoutSeconds = 120;  // the whole run takes seconds; before, the search alone ran for minutes
    return RunBuiltProgram("CellScope", {}, commands, dir.path(), {{"PGPLOT_DEV", "/png"}, {"HVZPBATCH", "TRUE"}},
                           options);
}

TEST(PolyhedraOfAFoldedSupercell, TheOctahedraOfTheUnfoldedCellInSeconds)
{
    TempDirectory dir;
    // 8 x 8 x 8 cells shown as UNITCELL 2 2 2: 8 atoms at every place of the 4 x 4 x 4 cells
    // shown, 48 ligands in every Ti centre's window; the same 4 x 4 x 4 cells unfolded.
    dir.Write("folded.cfg", Perovskite(8));
    dir.Write("plain.cfg", Perovskite(4));
    const ProgramRun folded = DrawOctahedra(dir, "folded.cfg", 2);
    ASSERT_EQ(folded.status, 0) << folded.output;
    EXPECT_EQ(folded.output.find("Warning: more than 30 ligands"), std::string::npos) << folded.output;
    const ProgramRun plain = DrawOctahedra(dir, "plain.cfg", 1);
    ASSERT_EQ(plain.status, 0) << plain.output;
    Picture a, b;
    ASSERT_TRUE(ReadPicture((dir / "folded.cfg.png").string(), a));
    ASSERT_TRUE(ReadPicture((dir / "plain.cfg.png").string(), b));
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    long drawn = 0, differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 3;
            drawn += b.rgb[at] != b.rgb[0] || b.rgb[at + 1] != b.rgb[1] || b.rgb[at + 2] != b.rgb[2];
            int most = 0;
            for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(a.rgb[at + k] - b.rgb[at + k]));
            differing += most > 8;
        }
    // The octahedra cover much of the picture; the folded atoms sit a rounding away from the
    // unfolded ones, which moves an edge pixel here and there.
    EXPECT_GT(drawn, static_cast<long>(a.width) * a.height / 10);
    EXPECT_LT(differing, static_cast<long>(a.width) * a.height / 1000) << differing << " pixels differ";
}

TEST(PolyhedraOfAFoldedSupercell, ALongSearchIsAnnouncedFirst)
{
    TempDirectory dir;
    // 30 centres at one place, each with 31 ligands all within the ligand window of each
    // other: every triple is a face, so the search is long; the first 30 are used.
    ConfigText c{{30, 31}, {}};
    for (int k = 0; k < 30; ++k) c.rows.push_back({0, 0, 0});
    for (int k = 0; k < 31; ++k) {
        const double z = 1 - (2 * k + 1) / 31.0, rho = std::sqrt(1 - z * z), phi = 2.399963 * k;
        c.rows.push_back({0.4 * rho * std::cos(phi), 0.4 * rho * std::sin(phi), 0.4 * z});
    }
    dir.Write("c.cfg", MakeConfig(c));
    const ProgramRun run = RunBuiltProgram(
        "CellScope", {}, "OPEN c.cfg\nPAGE 2 2\nPRINT p.png/png\nPOLYHEDRON 1 2 0 2.5 0 10\nPLOT\nEXIT\n", dir.path(),
        {{"PGPLOT_DEV", "/png"}, {"HVZPBATCH", "TRUE"}}, RunOptions{false, 120});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string announced = " Searching the faces of 30 polyhedra of types 1 and 2: this may take a while";
    const std::size_t at = run.output.find(announced);
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_LT(at, run.output.find(" Type:")) << run.output;
    EXPECT_TRUE(dir.Exists("p.png"));
}

}  // namespace
