// CellScope's bond and polyhedron drawing through cell lists gives the very frame buffer of the
// plain all-pairs loops (every pair tested, every face edge drawn each time it is found), on
// random configurations and on rock salt; and the cell list finds every pair of a window.
#include "tests/support/Crystals.h"
#include "tests/viewer/RenderTestSupport.h"
#include "viewer/Pictures.h"
#include "viewer/render/Primitives.h"

#include <cstring>
#include <random>

namespace {

// ---- the plain loops, written out from the drawing rules

float D2(const Vector3& a, const Vector3& b)
{
    // Works in single precision. A pair right on the edge of a window could fall on the other side
    // if this were done in double, and one rod more or less is enough to change the buffer.
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Tests each pair of the two types directly in view coordinates, with no cell list and no images
// across the cell faces. v holds the atoms in the order of the configuration, so one index serves
// for v, inSlice and the type ranges.
void PlainBonds(const Scene& s, const std::vector<Vector3>& v)
{
    for (int k = 0; k < s.bondList.count; ++k) {
        const PairEntry& e = s.bondList.entries[static_cast<std::size_t>(k)];
        // The lower type goes first whichever way the bond was entered. Its range then lies before
        // the other one, and the order of the rods is the same for 1 2 and 2 1.
        const int lo = std::min(e.itype1, e.itype2), hi = std::max(e.itype1, e.itype2);
        const TypeRange a = AtomsOfType(s.atomConfig, lo), b = AtomsOfType(s.atomConfig, hi);
        for (int i = a.first; i < a.end; ++i) {
            if (s.sliceOn && !s.inSlice[static_cast<std::size_t>(i)]) continue;
            // For a bond within one type both ranges are the same, and starting at i + 1 takes
            // each pair once and never an atom with itself. For two different types b.first is
            // already beyond i and decides.
            for (int j = std::max(b.first, i + 1); j < b.end; ++j) {
                if (s.sliceOn && !s.inSlice[static_cast<std::size_t>(j)]) continue;
                const float d2 = D2(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(j)]);
                // Both limits belong to the window. Squares are compared, so no root is needed.
                if (e.values[0] * e.values[0] <= d2 && d2 <= e.values[1] * e.values[1])
                    DrawRod(s.eye, v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(j)], s.bondRadius,
                            s.bondShades.first, s.bondShades.last, s.light, 20, true);
            }
        }
    }
}

// Collects the ligands of each centre, then follows chains of ligands whose steps fit the edge
// window and which stay in one plane. A chain that returns to its first ligand is a face of three
// to six corners, drawn as a filled polygon with rods along its edges.
void PlainPolyhedra(const Scene& s, const std::vector<Vector3>& v)
{
    for (int k = 0; k < s.polyhedronList.count; ++k) {
        const PairEntry& e = s.polyhedronList.entries[static_cast<std::size_t>(k)];
        // The centre is the lower type number, also when the pair was entered the other way round:
        // 2 1 gives type 1 as the centre and type 2 as the ligands.
        const int ct = std::min(e.itype1, e.itype2), lt = std::max(e.itype1, e.itype2);
        const float c1 = e.values[0] * e.values[0], c2 = e.values[1] * e.values[1];
        // The first two values limit the distance from centre to ligand, these two the distance
        // between ligands that share an edge.
        const float l1 = e.values[2] * e.values[2], l2 = e.values[3] * e.values[3];
        const TypeRange cr = AtomsOfType(s.atomConfig, ct), lr = AtomsOfType(s.atomConfig, lt);
        for (int c = cr.first; c < cr.end; ++c) {
            if (s.sliceOn && !s.inSlice[static_cast<std::size_t>(c)]) continue;
            std::vector<int> L;
            // Stops at 30 ligands and takes them in index order. Any faster search must therefore
            // deliver its partners in ascending order too, or a crowded centre would keep other
            // ligands.
            for (int j = lr.first; j < lr.end && L.size() < 30; ++j) {
                if (j == c || (s.sliceOn && !s.inSlice[static_cast<std::size_t>(j)])) continue;
                const float d2 = D2(v[static_cast<std::size_t>(c)], v[static_cast<std::size_t>(j)]);
                if (c1 <= d2 && d2 <= c2) L.push_back(j);
            }
            const int n = static_cast<int>(L.size());
            if (n < 3) continue;
            // The loops below count within L, from 0 to n - 1; this turns such a number into the
            // position of the atom.
            const auto P = [&](int x) { return v[static_cast<std::size_t>(L[static_cast<std::size_t>(x)])]; };
            const auto sub = [](const Vector3& a, const Vector3& b) { return Vector3{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
            const auto dot = [](const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
            const auto in = [&](const Vector3& d) { return l1 <= dot(d, d) && dot(d, d) <= l2; };
            // The ring holds numbers within L in order around the face. The polygon comes first
            // and the rods after it, and the modulo joins the last corner to the first.
            const auto draw = [&](std::vector<int> ring) {
                std::vector<Point3> pts;
                for (int x : ring) pts.push_back(P(x));
                DrawPolygon(s.eye, static_cast<int>(pts.size()), pts, s.polyhedronShades.first, s.polyhedronShades.last,
                            s.light);
                for (std::size_t m = 0; m < ring.size(); ++m)
                    DrawRod(s.eye, P(ring[m]), P(ring[(m + 1) % ring.size()]), s.bondRadius, s.polyhedronShades.first,
                            s.polyhedronShades.last, s.light, 20, true);
            };
            for (int a = 0; a < n; ++a)
                for (int b = a + 1; b < n; ++b) {
                    const Vector3 s1 = sub(P(a), P(b));
                    if (!in(s1)) continue;
                    for (int cc = 0; cc < n; ++cc) {
                        if (cc == a || cc == b) continue;
                        const Vector3 s2 = sub(P(b), P(cc));
                        if (!in(s2)) continue;
                        // The cross product of the first two edges, made a unit vector below, is
                        // the normal of the face. If the three ligands are exactly in line its
                        // length is 0 and the components become NaN; the flatness tests are then
                        // false, so no ring longer than a triangle can follow.
                        Vector3 u{s1[1] * s2[2] - s1[2] * s2[1], s1[2] * s2[0] - s1[0] * s2[2], s1[0] * s2[1] - s1[1] * s2[0]};
                        const float len = std::sqrt(dot(u, u));
                        for (float& x : u) x /= len;
                        for (int ee = 0; ee < n; ++ee) {
                            if (ee == b || ee == cc) continue;
                            const Vector3 s3 = sub(P(cc), P(ee));
                            if (!in(s3)) continue;
                            // Back at the first ligand, with the closing edge already checked as
                            // s3: the ring is a triangle. Otherwise ee is a fourth corner, allowed
                            // only if the edge to it makes an angle with a sine of at most 0.05
                            // with the plane, about 3 degrees.
                            if (ee == a) {
                                draw({a, b, cc});
                            } else if (n >= 4 && std::fabs(dot(u, s3)) / std::sqrt(dot(s3, s3)) <= 0.05f) {
                                for (int f = 0; f < n; ++f) {
                                    // a is not excluded, since reaching it is what closes the ring
                                    // of four.
                                    if (f == ee || f == b || f == cc) continue;
                                    const Vector3 s4 = sub(P(ee), P(f));
                                    if (!in(s4)) continue;
                                    if (f == a) {
                                        draw({a, b, cc, ee});
                                    } else if (n >= 5 && std::fabs(dot(u, s4)) / std::sqrt(dot(s4, s4)) <= 0.05f) {
                                        for (int g = 0; g < n; ++g) {
                                            // The last level: g closes a ring of five if it is a,
                                            // or becomes the sixth corner. No further loop would
                                            // test the edge from g back to a, so the condition for
                                            // six corners checks it itself.
                                            if (g == f || g == ee || g == b || g == cc) continue;
                                            const Vector3 s5 = sub(P(f), P(g));
                                            if (!in(s5)) continue;
                                            if (g == a) draw({a, b, cc, ee, f});
                                            else if (n >= 6 && std::fabs(dot(u, s5)) / std::sqrt(dot(s5, s5)) <= 0.05f &&
                                                     in(sub(P(g), P(a))))
                                                draw({a, b, cc, ee, f, g});
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
        }
    }
}

// ---- scenes

struct SearchCase {
    // Describes one scene for the comparison. Rock salt uses cells and random scenes use atoms;
    // the other number is 0. bond is a lower and upper distance, polyhedron is centre to ligand
    // and then ligand to ligand, both lower and upper.
    std::string name;
    bool rockSalt;
    int cells;       // rock salt: cells along each edge
    int atoms;       // random: atoms of each of two types
    bool slice;
    std::array<float, 2> bond;
    std::array<float, 4> polyhedron;
};

// Builds the scene from a case alone, with a fixed seed for the random ones, so that the fast and
// the plain drawing can share it.
void Fill(Scene& s, const SearchCase& c)
{
    ConfigRecord& r = s.atomConfig;
    r.typeCount = 2;
    std::vector<Vector3> cations, anions;
    if (c.rockSalt) {
        const int n = c.cells;
        // 2n sites of half a cell along each edge, at the centres of their cells.
        const std::vector<float> sites = crystals::RockSaltSites(2 * n, crystals::kCentredOffset);
        // The sites come as x, y, z triples with all cations first, so comparing the number of the
        // triple with this count separates the two types.
        const int first = crystals::RockSaltCounts(2 * n)[0];
        for (std::size_t m = 0; m < sites.size(); m += 3)
            (static_cast<int>(m / 3) < first ? cations : anions).push_back({sites[m], sites[m + 1], sites[m + 2]});
        // Half of n edges of 5.64. Unlike ions are then 2.82 apart and like ones 3.99, so a window
        // up to 3.2 takes just the six neighbours, and 4.3 takes the edges of the octahedron but
        // not its diagonal of 5.64.
        const float half = 2.82f * static_cast<float>(n);  // a = 5.64
        r.cell = {{{half, 0, 0}, {0, half, 0}, {0, 0, half}}};
    } else {
        std::mt19937 generator(20261217);
        std::uniform_real_distribution<float> u(-1, 1);
        for (int k = 0; k < c.atoms; ++k) cations.push_back({u(generator), u(generator), u(generator)});
        for (int k = 0; k < c.atoms; ++k) anions.push_back({u(generator), u(generator), u(generator)});
        r.cell = {{{6, 0, 0}, {0, 6, 0}, {0, 0, 6}}};
    }
    r.atomsOfType[0] = static_cast<int>(cations.size());
    r.atomsOfType[1] = static_cast<int>(anions.size());
    r.atomCount = r.atomsOfType[0] + r.atomsOfType[1];
    // The atoms have to be stored type by type, cations and then anions, to agree with the counts
    // set above.
    std::copy(cations.begin(), cations.end(), s.positions.begin());
    std::copy(anions.begin(), anions.end(), s.positions.begin() + static_cast<long>(cations.size()));
    SetupConfigScene(s);
    // The two ranges of shades do not overlap, so a polyhedron edge drawn in place of a bond would
    // show in the colour plane.
    s.bondShades = {2, 40};
    s.polyhedronShades = {41, 80};
    AddBond(s, 1, 2, c.bond[0], c.bond[1]);
    // A bond within one type, where both ranges coincide and each pair must still be taken once.
    AddBond(s, 2, 2, c.bond[0], c.bond[1]);
    AddPolyhedron(s, 2, 1, c.polyhedron[0], c.polyhedron[1], c.polyhedron[2], c.polyhedron[3]);
    // The slice is set by hand from the unrotated z. In rock salt with two cells the layers are at
    // -0.75, -0.25, 0.25 and 0.75, so the lowest one is left out.
    if (c.slice)
        for (int i = 0; i < r.atomCount; ++i) s.inSlice[static_cast<std::size_t>(i)] = s.positions[static_cast<std::size_t>(i)][2] > -0.3f;
    s.sliceOn = c.slice;
    RotateView(s, 'X', 25);
    RotateView(s, 'Y', 35);
    // Follows the rotations, so that the extent belongs to the view that is drawn.
    SceneExtent(s, 1);
}

class CellScopePictureSearch : public RendererTest, public testing::WithParamInterface<SearchCase> {
protected:
    // Draws the scene on a fresh page and returns a copy of the buffer: the whole depth plane
    // first, then the colour plane. The copy is needed because the next Start reuses the same
    // renderer.
    std::vector<float> Draw(const Scene& s, bool fast)
    {
        Start("/png", {0.1f, 0.9f, 0.1f, 0.9f}, {s.viewWindow[0], s.viewWindow[1], s.viewWindow[2], s.viewWindow[3]}, 1,
              1, 1);
        if (fast) {
            // Bonds before polyhedra in both branches; with another order, pixels of equal depth
            // could end up with another colour although each search was right.
            PlotBonds(s, s.positions);
            PlotPolyhedra(s, s.positions);
        } else {
            std::vector<Vector3> views;
            // The plain loops expect view coordinates, while the two calls above are given the
            // stored positions.
            AtomsToView(s, s.positions, s.atomConfig.atomCount, views);
            PlainBonds(s, views);
            PlainPolyhedra(s, views);
        }
        const RendererState& r = Renderer();
        const long size = static_cast<long>(r.width) * r.height;
        std::vector<float> planes(Renderer().DepthPlane(), Renderer().DepthPlane() + size);
        planes.insert(planes.end(), Renderer().ColourPlane(), Renderer().ColourPlane() + size);
        return planes;
    }
};

TEST_P(CellScopePictureSearch, SameBufferBitForBit)
{
    const SearchCase& c = GetParam();
    auto scene = std::make_unique<Scene>();
    Fill(*scene, c);
    const std::vector<float> fast = Draw(*scene, true);
    const std::vector<float> plain = Draw(*scene, false);
    ASSERT_EQ(fast.size(), plain.size());
    long drawn = 0;
    // Looks at the first half only, which is the depth plane; a pixel still at kFarDepth was never
    // drawn on. Two empty buffers would be equal, so without this count a scene with no rods would
    // pass.
    for (std::size_t k = 0; k < fast.size() / 2; ++k) drawn += plain[k] != kFarDepth;
    EXPECT_GT(drawn, 100) << "nothing drawn: the case tests nothing";
    // Compares bytes, which is stricter than comparing numbers: even 0 and -0 would differ. The
    // sizes were asserted equal above, so neither buffer is read past its end.
    EXPECT_EQ(std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(float)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    CellScope, CellScopePictureSearch,
    testing::Values(SearchCase{"RockSaltOctahedra", true, 2, 0, false, {0, 3.2f}, {0, 3.2f, 0, 4.3f}},
                    SearchCase{"RockSaltSliced", true, 2, 0, true, {0, 3.2f}, {0, 3.2f, 0, 4.3f}},
                    SearchCase{"RandomDense", false, 0, 150, false, {0.5f, 2.0f}, {0.5f, 2.6f, 1.0f, 3.5f}},
                    SearchCase{"RandomSlicedWithALowerBound", false, 0, 120, true, {1.0f, 2.2f}, {0.2f, 3.0f, 0.5f, 4.0f}}),
    [](const auto& info) { return info.param.name; });

// ---- the cell list alone against every pair

TEST(CellScopePairWindow, FindsEveryPairOfTheWindowInOrder)
{
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> u(-8, 8);
    std::vector<Vector3> points(600);
    for (Vector3& p : points) p = {u(generator), u(generator), u(generator)};
    // The box has a diagonal of 16 * sqrt(3) = 27.7, so 40 covers all pairs, while 0.7 leaves only
    // the narrow shell from 0.5 to 0.7.
    for (const float rmax : {0.7f, 1.5f, 3.0f, 40.0f}) {
        const float r2min = 0.25f, r2max = rmax * rmax;
        // Only points 200 to 599 are entered as partners, but all 600 are asked for theirs, as
        // with a bond between two types and within one.
        const PairWindowSearch search(points, 200, 600, rmax, nullptr);
        std::vector<int> found;
        for (int i = 0; i < 600; ++i) {
            // Below 200 the partners start at 200; from there on at i + 1, so no pair comes twice.
            // The last point has none and must give an empty list. found is reused, so entries
            // left from the previous point would fail the comparison.
            search.Partners(i, std::max(200, i + 1), r2min, r2max, found);
            std::vector<int> expected;
            for (int j = std::max(200, i + 1); j < 600; ++j) {
                const float d2 = D2(points[static_cast<std::size_t>(i)], points[static_cast<std::size_t>(j)]);
                if (r2min <= d2 && d2 <= r2max) expected.push_back(j);
            }
            // Compares the order as well as the members: partners must come in ascending index, on
            // which the order of drawing and the limit of 30 ligands depend.
            ASSERT_EQ(found, expected) << "atom " << i << " rmax " << rmax;
        }
    }
}

}  // namespace
