/*
 * Draws the cell box, atoms, bonds and coordination polyhedra of a scene whose colours and shade
 * ranges are already set; the scene is taken as const and stays unchanged. Atoms are known by one
 * running index with the types stored one after another, and AtomsOfType turns a type into its
 * index range. Bonds and polyhedra first convert the positions to view coordinates, then get
 * neighbours within a distance window from PairWindowSearch. For polyhedra, the neighbours of a
 * centre go on to PolyhedronFaceSearch, whose rings become polygons with rods along their edges.
 * When a slice is on, atoms outside it are left out of atoms, bonds and polyhedra alike.
 */
#include "viewer/Pictures.h"

#include "fileio_WIN/Units.h"
#include "viewer/render/Label.h"
#include "viewer/render/Primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <unordered_set>

namespace {
constexpr int kRodSides = 20;
// Bounds the cell table at 128 * 128 * 128 = 2097152 cells, however small the search distance is
// against the spread of the atoms.
constexpr int kMaxCellsPerAxis = 128;

// Corners are numbered from 1. The screen offset goes onto a copy, so the stored corners keep
// their own z.
Point3 Corner(const Scene& scene, int k)
{
    Point3 p = scene.corners[static_cast<std::size_t>(k - 1)];
    p[2] += scene.zScreen;
    return p;
}

// Left squared, to be compared with squared limits without taking a root.
float SquaredDistance(const Vector3& a, const Vector3& b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}
}  // namespace

// Gives a zero-based range whose end is one past the last atom; t counts from 1. With 4, 6 and 2
// atoms, type 2 gets 4 to 10, that is atoms 4 to 9. A type without atoms gives an empty range.
TypeRange AtomsOfType(const ConfigRecord& config, int t)
{
    int first = 0;
    for (int u = 1; u < t; ++u) first += config.atomsOfType[static_cast<std::size_t>(u - 1)];
    return {first, first + config.atomsOfType[static_cast<std::size_t>(t - 1)]};
}

void PlotBox(const Scene& scene)
{
    if (!scene.boxOn) return;
    const int colour = scene.foregroundIndex;
    // Letters shrink as more cells are shown: 1 + 1 + 1 cells give height 1.5, 3 + 3 + 3 give 0.5.
    // The sum must not be zero.
    const float height = 4.5f / static_cast<float>(scene.n1 + scene.n2 + scene.n3);
    const std::array<float, 6> orientation{1, 0, 0, 0, 1, 0};
    const auto letter = [&](const char* text, int at, int away) {
        if (!scene.boxLabels) return;
        const Point3 a = Corner(scene, at), b = Corner(scene, away);
        // Moves the letter outward by a tenth of the way from the far corner. With the corner at 0
        // and the far one at 10 it lands at -1. The calls below pass the diagonally opposite
        // corner, so the letter clears the box on all three axes.
        const Point3 position{a[0] + 0.1f * (a[0] - b[0]), a[1] + 0.1f * (a[1] - b[1]), a[2] + 0.1f * (a[2] - b[2])};
        DrawLabel(scene.eye, text, colour, position, 0.5f, orientation, height);
    };
    const auto line = [&](int a, int b) { DrawLine(scene.eye, Corner(scene, a), Corner(scene, b), colour, 0); };
    letter("o", 4, 6);
    line(1, 4);
    letter("a", 1, 7);
    line(8, 4);
    letter("b", 8, 2);
    line(3, 4);
    letter("c", 3, 5);
    // No two of the corners 4, 2, 5 and 7 share an edge, so their three edges each make up the
    // twelve edges of the box with none drawn twice.
    for (int from : {2, 5, 7}) {
        const std::array<int, 3> to = from == 2 ? std::array<int, 3>{1, 3, 6}
                                    : from == 5 ? std::array<int, 3>{1, 6, 8}
                                                : std::array<int, 3>{3, 6, 8};
        for (int k : to) line(from, k);
    }
}

// Draws the shown types as shaded spheres, each type with its own run of shades, and prints the
// list of these types.
void PlotAtoms(const Scene& scene, const std::vector<Vector3>& positions)
{
    std::string line = " Type:";
    int first = scene.polyhedronShades.last + 1;
    int k = 0;
    for (int t = 1; t <= scene.atomConfig.typeCount; ++t) {
        if (!scene.typeShown[static_cast<std::size_t>(t - 1)]) continue;
        char number[16];
        std::snprintf(number, sizeof number, "  %2d", t);
        line += number;
        // The shade table is indexed by the count of shown types, not by type number. With types 1
        // and 3 shown, polyhedron shades ending at 40 and table values 60 and 80, type 1 uses 41
        // to 60 and type 3 uses 61 to 80. Hidden types must therefore skip both k and first.
        const int last = scene.atomShadesLast[static_cast<std::size_t>(k)];
        ++k;
        const float radius = scene.atomRadius[static_cast<std::size_t>(t - 1)];
        const TypeRange range = AtomsOfType(scene.atomConfig, t);
        for (int i = range.first; i < range.end; ++i) {
            if (scene.sliceOn && !scene.inSlice[static_cast<std::size_t>(i)]) continue;
            const Vector3 view = AtomToView(scene, positions[static_cast<std::size_t>(i)]);
            float cx = 0, cy = 0, cr = 0;
            DrawSphere(scene.eye, view, radius, first, last, scene.light, true, cx, cy, cr);
        }
        first = last + 1;
    }
    WriteLine(kScreenUnit, line + " ");
}

// Sorts the points toFirst to toEnd - 1 into cubic cells at least as wide as rmax, so that
// partners lie in the same or an adjoining cell. The allowed list is kept as a pointer and must
// outlive the search.
PairWindowSearch::PairWindowSearch(const std::vector<Vector3>& points, int toFirst, int toEnd, float rmax,
                                   const std::vector<bool>* allowed)
    : points_(points), allowed_(allowed), first_(toFirst), end_(toEnd)
{
    // An empty range or an unusable rmax builds no cells, and Partners then tests the whole range
    // directly. Writing the test as !(rmax > 0) also catches NaN.
    if (toEnd <= toFirst || !(rmax > 0) || !std::isfinite(rmax)) return;
    float hi[3];
    for (int a = 0; a < 3; ++a) lo_[a] = hi[a] = points[static_cast<std::size_t>(toFirst)][static_cast<std::size_t>(a)];
    for (int j = toFirst; j < toEnd; ++j)
        for (int a = 0; a < 3; ++a) {
            const float v = points[static_cast<std::size_t>(j)][static_cast<std::size_t>(a)];
            lo_[a] = std::min(lo_[a], v);
            hi[a] = std::max(hi[a], v);
        }
    // A little wider than the largest distance: rounding never puts a partner two cells away.
    cell_ = rmax * 1.001f + 1e-6f;
    // Widens the cells if an axis would need more than 128. An rmax of 1 over a spread of 1000
    // gives cells about 7.87 wide; wider cells cost time but lose no partner.
    for (int a = 0; a < 3; ++a) cell_ = std::max(cell_, (hi[a] - lo_[a]) / static_cast<float>(kMaxCellsPerAxis - 1));
    int dims[3];
    for (int a = 0; a < 3; ++a) dims[a] = static_cast<int>((hi[a] - lo_[a]) / cell_) + 1;
    nx_ = dims[0], ny_ = dims[1], nz_ = dims[2];
    if (static_cast<long>(nx_) * ny_ * nz_ <= 27) return;  // every atom is a neighbour anyway
    all_ = false;
    const std::size_t cells = static_cast<std::size_t>(nx_) * ny_ * nz_;
    start_.assign(cells + 1, 0);
    std::vector<int> cellOf(static_cast<std::size_t>(toEnd - toFirst));
    for (int j = toFirst; j < toEnd; ++j) {
        const Vector3& p = points[static_cast<std::size_t>(j)];
        const int c = CellIndex(p[0], 0) + nx_ * (CellIndex(p[1], 1) + ny_ * CellIndex(p[2], 2));
        cellOf[static_cast<std::size_t>(j - toFirst)] = c;
        // Counting one place further on lets the running sum turn counts into starts. Cells with
        // 2, 0 and 3 atoms give 0, 2, 2, 5, and the atoms of cell c are items_[start_[c]] up to
        // but not including items_[start_[c + 1]].
        ++start_[static_cast<std::size_t>(c) + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
    items_.resize(static_cast<std::size_t>(toEnd - toFirst));
    // A second copy of the starts moves forward as atoms are placed, while start_ itself stays
    // intact for the lookups.
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    // Ascending atoms stay ascending inside each cell.
    for (int j = toFirst; j < toEnd; ++j)
        items_[static_cast<std::size_t>(fill[static_cast<std::size_t>(cellOf[static_cast<std::size_t>(j - toFirst)])]++)] = j;
}

int PairWindowSearch::CellIndex(float v, int axis) const
{
    const int n = axis == 0 ? nx_ : axis == 1 ? ny_ : nz_;
    // Rounding can push a point on the upper border to index n, so the result is held inside the
    // grid.
    return std::clamp(static_cast<int>(std::floor((v - lo_[axis]) / cell_)), 0, n - 1);
}

// Fills out with the atoms j from jFrom on, other than i, whose squared distance lies in the
// window, limits included. The window must not reach beyond the rmax given to the constructor, or
// partners outside the adjoining cells are missed. Atom i may lie outside the sorted range and is
// not checked against the allowed list; that is up to the caller.
void PairWindowSearch::Partners(int i, int jFrom, float r2min, float r2max, std::vector<int>& out) const
{
    out.clear();
    const Vector3& p = points_[static_cast<std::size_t>(i)];
    const auto consider = [&](int j) {
        if (j < jFrom || j == i) return;
        if (allowed_ && !(*allowed_)[static_cast<std::size_t>(j)]) return;
        const float d2 = SquaredDistance(p, points_[static_cast<std::size_t>(j)]);
        if (r2min <= d2 && d2 <= r2max) out.push_back(j);
    };
    if (all_) {
        for (int j = std::max(first_, jFrom); j < end_; ++j) consider(j);
        return;
    }
    int raw[3];
    for (int a = 0; a < 3; ++a) {
        const float f = std::floor((p[static_cast<std::size_t>(a)] - lo_[a]) / cell_);
        // Limited before the conversion, because a far-off value would not fit an int. The bounds
        // still mean outside: -2 gives to = -1 and 130 gives from = 129, so the range is empty and
        // the search ends.
        raw[a] = static_cast<int>(std::clamp(f, -2.0f, static_cast<float>(kMaxCellsPerAxis + 2)));
    }
    const int n[3] = {nx_, ny_, nz_};
    int from[3], to[3];
    for (int a = 0; a < 3; ++a) {
        from[a] = std::max(raw[a] - 1, 0);
        to[a] = std::min(raw[a] + 1, n[a] - 1);
        if (from[a] > to[a]) return;
    }
    for (int z = from[2]; z <= to[2]; ++z)
        for (int y = from[1]; y <= to[1]; ++y)
            for (int x = from[0]; x <= to[0]; ++x) {
                const std::size_t c = static_cast<std::size_t>(x + nx_ * (y + ny_ * z));
                for (int k = start_[c]; k < start_[c + 1]; ++k) consider(items_[static_cast<std::size_t>(k)]);
            }
    // Cells are visited in grid order, which mixes the atoms. Sorting gives the same ascending
    // order as the direct scan, and PlotPolyhedra relies on it when it keeps the first ligands.
    std::sort(out.begin(), out.end());
}

// Draws a rod for every pair of atoms whose types and distance match an entry of the bond list.
void PlotBonds(const Scene& scene, const std::vector<Vector3>& positions)
{
    std::vector<Vector3> views;
    AtomsToView(scene, positions, scene.atomConfig.atomCount, views);
    const std::vector<bool>* slice = scene.sliceOn ? &scene.inSlice : nullptr;
    std::vector<int> partners;
    for (int k = 0; k < scene.bondList.count; ++k) {
        const PairEntry& entry = scene.bondList.entries[static_cast<std::size_t>(k)];
        const int lo = std::min(entry.itype1, entry.itype2), hi = std::max(entry.itype1, entry.itype2);
        const float r2min = entry.values[0] * entry.values[0], r2max = entry.values[1] * entry.values[1];
        const TypeRange a = AtomsOfType(scene.atomConfig, lo), b = AtomsOfType(scene.atomConfig, hi);
        // The limits are used squared, so their sign does not matter, and the larger magnitude
        // sets the reach of the search.
        const PairWindowSearch search(views, b.first, b.end, std::max(std::fabs(entry.values[0]), std::fabs(entry.values[1])),
                                      slice);
        for (int i = a.first; i < a.end; ++i) {
            if (slice && !(*slice)[static_cast<std::size_t>(i)]) continue;
            // For a bond within one type, starting at i + 1 takes each pair once: atom 1 looks at
            // 2 and up. For two types, b.first is already beyond i because lo is the smaller type.
            search.Partners(i, std::max(b.first, i + 1), r2min, r2max, partners);
            for (int j : partners)
                DrawRod(scene.eye, views[static_cast<std::size_t>(i)], views[static_cast<std::size_t>(j)], scene.bondRadius,
                        scene.bondShades.first, scene.bondShades.last, scene.light, kRodSides, true);
        }
    }
}

namespace {
Vector3 Difference(const Vector3& a, const Vector3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// The rods of face edges already drawn, by their two atoms in order.
class DrawnEdges {
public:
    explicit DrawnEdges(int atoms) : atoms_(static_cast<std::uint64_t>(atoms)) {}
    bool FirstTime(int a, int b)
    {
        // The key is unique because b is below the atom count: with 100 atoms, (3, 7) gives 307
        // and (7, 3) gives 703. 64 bits hold the product for any int count.
        const std::uint64_t key = static_cast<std::uint64_t>(a) * atoms_ + static_cast<std::uint64_t>(b);
        return seen_.insert(key).second;
    }

private:
    std::uint64_t atoms_;
    std::unordered_set<std::uint64_t> seen_;
};
}  // namespace

// Lists for each ligand the others whose separation lies in the ligand window, end to end in one
// array with start_ marking the borders. Three ligands that all match give partners 1 2 0 2 0 1
// and starts 0 2 4 6.
PolyhedronFaceSearch::PolyhedronFaceSearch(std::span<const Vector3> ligands, float l2min, float l2max)
    : points_(ligands), l2min_(l2min), l2max_(l2max)
{
    const int n = static_cast<int>(ligands.size());
    start_.assign(static_cast<std::size_t>(n) + 1, 0);
    for (int k = 0; k < n; ++k) {
        for (int m = 0; m < n; ++m)
            if (m != k && InWindow(Difference(ligands[static_cast<std::size_t>(k)], ligands[static_cast<std::size_t>(m)])))
                partners_.push_back(m);
        start_[static_cast<std::size_t>(k) + 1] = static_cast<int>(partners_.size());
    }
}

// Estimates the work of a search from the list lengths, without running it. Three ligands that are
// all partners give 0 + 1 * 4 + 2 * 4 = 12. A double is used because the products can outgrow an
// int.
double PolyhedronFaceSearch::Steps() const
{
    const auto count = [&](int k) {
        return start_[static_cast<std::size_t>(k) + 1] - start_[static_cast<std::size_t>(k)];
    };
    double steps = 0;
    const int n = static_cast<int>(points_.size());
    for (int b = 0; b < n; ++b) {
        double firsts = 0, thirds = 0;  // partners a < b; partners of b's partners
        for (int k = start_[static_cast<std::size_t>(b)]; k < start_[static_cast<std::size_t>(b) + 1]; ++k) {
            const int c = partners_[static_cast<std::size_t>(k)];
            firsts += c < b;
            thirds += count(c);
        }
        steps += firsts * thirds;
    }
    return steps;
}

// Works entry by entry in two passes: the first collects the ligands of each centre and adds up
// the expected work, the second finds the faces and draws them.
void PlotPolyhedra(const Scene& scene, const std::vector<Vector3>& positions)
{
    if (scene.polyhedronList.count == 0) return;
    // Searches beyond this many steps take a second or more (every step may close a face to
    // draw): the user is told first.
    constexpr double kLongSearch = 1e7;
    std::vector<Vector3> views;
    AtomsToView(scene, positions, scene.atomConfig.atomCount, views);
    const std::vector<bool>* slice = scene.sliceOn ? &scene.inSlice : nullptr;
    // Shared by all entries and centres, so polyhedra that meet along an edge do not draw the same
    // rod again.
    DrawnEdges drawn(scene.atomConfig.atomCount);
    bool tooMany = false;
    std::vector<int> found;
    std::vector<Vector3> places;
    std::array<Point3, 6> vertices{};
    for (int entryIndex = 0; entryIndex < scene.polyhedronList.count; ++entryIndex) {
        const PairEntry& entry = scene.polyhedronList.entries[static_cast<std::size_t>(entryIndex)];
        // The lower type number is the centre, whichever way the entry was given. Values 0 and 1
        // limit the distance from centre to ligand, values 2 and 3 that between ligands.
        const int centreType = std::min(entry.itype1, entry.itype2), ligandType = std::max(entry.itype1, entry.itype2);
        const float c2min = entry.values[0] * entry.values[0], c2max = entry.values[1] * entry.values[1];
        const float l2min = entry.values[2] * entry.values[2], l2max = entry.values[3] * entry.values[3];
        const TypeRange centres = AtomsOfType(scene.atomConfig, centreType);
        const TypeRange ligandRange = AtomsOfType(scene.atomConfig, ligandType);
        const PairWindowSearch search(views, ligandRange.first, ligandRange.end,
                                      std::max(std::fabs(entry.values[0]), std::fabs(entry.values[1])), slice);
        // The ligands of every centre first, so that a long search is announced before it starts.
        std::vector<std::vector<int>> ligandsOf(static_cast<std::size_t>(std::max(centres.end - centres.first, 0)));
        double steps = 0;
        int polyhedra = 0;
        for (int centre = centres.first; centre < centres.end; ++centre) {
            if (slice && !(*slice)[static_cast<std::size_t>(centre)]) continue;
            // Starts at the first ligand, not after the centre: with equal types, atoms before the
            // centre are ligands too.
            search.Partners(centre, ligandRange.first, c2min, c2max, found);
            std::vector<int>& ligands = ligandsOf[static_cast<std::size_t>(centre - centres.first)];
            places.clear();
            for (int j : found) {
                const Vector3& p = views[static_cast<std::size_t>(j)];
                // An atom at the place of a ligand already kept is passed over and does not use up
                // one of the kMaxLigands slots.
                if (std::any_of(places.begin(), places.end(),
                                [&](const Vector3& q) { return SquaredDistance(p, q) <= kSamePlace * kSamePlace; }))
                    continue;
                // Reached when one more distinct ligand turns up, so exactly kMaxLigands give no
                // warning. Those kept have the lowest atom indices; they are not necessarily the
                // nearest.
                if (static_cast<int>(ligands.size()) == kMaxLigands) {
                    tooMany = true;
                    break;
                }
                ligands.push_back(j);
                places.push_back(p);
            }
            // A face needs three corners. The second pass repeats this test, which also skips
            // centres outside the slice, whose lists stayed empty.
            if (ligands.size() < 3) continue;
            ++polyhedra;
            steps += PolyhedronFaceSearch(places, l2min, l2max).Steps();
        }
        if (steps > kLongSearch) {
            char line[160];
            std::snprintf(line, sizeof line, "Searching the faces of %d polyhedra of types %d and %d: this may take a while",
                          polyhedra, centreType, ligandType);
            SceneMessage(line);
        }
        for (const std::vector<int>& ligands : ligandsOf) {
            if (ligands.size() < 3) continue;
            places.clear();
            // Built in the order of ligands, so a ring index means the same atom in both: places
            // gives its position, ligands its atom number.
            for (int j : ligands) places.push_back(views[static_cast<std::size_t>(j)]);
            PolyhedronFaceSearch(places, l2min, l2max).Search([&](std::span<const int> ring) {
                const int n = static_cast<int>(ring.size());
                for (int k = 0; k < n; ++k)
                    vertices[static_cast<std::size_t>(k)] = places[static_cast<std::size_t>(ring[static_cast<std::size_t>(k)])];
                DrawPolygon(scene.eye, n, std::span<const Point3>(vertices.data(), static_cast<std::size_t>(n)),
                            scene.polyhedronShades.first, scene.polyhedronShades.last, scene.light);
                for (int k = 0; k < n; ++k) {
                    const int a = ligands[static_cast<std::size_t>(ring[static_cast<std::size_t>(k)])];
                    // The remainder closes the ring: with four corners the edges are 0-1, 1-2, 2-3
                    // and 3-0.
                    const int b = ligands[static_cast<std::size_t>(ring[static_cast<std::size_t>((k + 1) % n)])];
                    if (!drawn.FirstTime(a, b)) continue;
                    DrawRod(scene.eye, views[static_cast<std::size_t>(a)], views[static_cast<std::size_t>(b)], scene.bondRadius,
                            scene.polyhedronShades.first, scene.polyhedronShades.last, scene.light, kRodSides, true);
                }
            });
        }
    }
    // Said once at the end, however many centres were over the limit.
    if (tooMany) SceneMessage("Warning: more than 30 ligands at a centre; the first 30 are used");
}
