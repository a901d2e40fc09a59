/*
 * Draws spins as arrows at their atoms, and rods between atoms whose distance and spin product
 * fall within set limits. Spins are stored by spin type and atoms by atom type, so both drawing
 * routines pair them by their position within the type. Colours come from the density scale
 * through SpinColourIndex when they show a direction or a product, and from the shades of the atom
 * types otherwise. The view must already be set up, since positions pass through AtomToView and
 * its depth.
 */
#include "viewer/Spins.h"

#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "platform/Graphics.h"
#include "viewer/Pictures.h"
#include "viewer/render/Label.h"
#include "viewer/render/Primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr int kSides = 20;

// The first spin (from 0) of spin type s (from 1).
int FirstSpin(const ConfigRecord& spins, int s)
{
    // Sums the counts of the types before s: with counts 4, 2 and 3, type 3 starts at 6 and type 1
    // at 0.
    int first = 0;
    for (int u = 1; u < s; ++u) first += spins.atomsOfType[static_cast<std::size_t>(u - 1)];
    return first;
}

Vector3 Rotated(const Columns3& m, const Vector3& v)
{
    Vector3 r{};
    // The first index of m is the column, matching viewRotation, whose columns RotateView turns.
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t k = 0; k < 3; ++k) r[k] += m[c][k] * v[c];
    return r;
}

void Arrow(const Scene& s, const Vector3& p, const Vector3& v, int first, int last)
{
    // Centres the arrow on p, so its length is alen times that of v. With alen = 1.5 and a unit v
    // it runs from -0.75 to 0.75, and the head starts at 0.3, after 70% of the length.
    const float h = s.alen / 2;
    const Point3 tip{p[0] + h * v[0], p[1] + h * v[1], p[2] + h * v[2]};
    const Point3 tail{p[0] - h * v[0], p[1] - h * v[1], p[2] - h * v[2]};
    const Point3 base{tail[0] + 0.7f * (tip[0] - tail[0]), tail[1] + 0.7f * (tip[1] - tail[1]),
                      tail[2] + 0.7f * (tip[2] - tail[2])};
    DrawRod(s.eye, tail, base, s.arad, first, last, s.light, kSides, true);
    DrawCone(s.eye, base, tip, 3 * s.arad, first, last, s.light, kSides);
}

void PlotSpins(const Scene& s, const std::vector<Vector3>& positions, const std::vector<Vector3>& spins, bool byDirection)
{
    std::string line = " Type:";
    Vector3 d{};
    const int n[3] = {s.n1, s.n2, s.n3};
    // dotDirection is given along the displayed cell's axes. Summing the turned cell vectors
    // brings it into view coordinates, where the rotated spins are.
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t k = 0; k < 3; ++k) d[k] += s.dotDirection[j] * s.viewCell[j][k] / static_cast<float>(n[j]);
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (float& x : d) x /= length;
    const int keyFirst = s.densityScale.first + 1, keyCount = s.densityScale.length - 1;
    int shadeStart = s.polyhedronShades.last + 1;
    int k = 0;
    for (int st = 1; st <= s.spinConfig.typeCount; ++st) {
        const int t = s.spinAtomType[static_cast<std::size_t>(st - 1)];
        if (t < 1 || t > s.atomConfig.typeCount || !s.typeShown[static_cast<std::size_t>(t - 1)]) continue;
        char number[16];
        std::snprintf(number, sizeof number, "  %2d", t);
        line += number;
        // k advances just for types that get this far, so atomShadesLast is read in the order of
        // drawing, not by type number. Each type's shades begin right after the previous type's
        // last one.
        const int shadeLast = s.atomShadesLast[static_cast<std::size_t>(k++)];
        const int atomStart = AtomsOfType(s.atomConfig, t).first;
        const int firstSpin = FirstSpin(s.spinConfig, st);
        for (int j = 0; j < s.spinConfig.atomsOfType[static_cast<std::size_t>(st - 1)]; ++j) {
            const int i = atomStart + j;
            if (s.sliceOn && !s.inSlice[static_cast<std::size_t>(i)]) continue;
            const Vector3 p = AtomToView(s, positions[static_cast<std::size_t>(i)]);
            Vector3 v = Rotated(s.viewRotation, spins[static_cast<std::size_t>(firstSpin + j)]);
            // Colouring by type shows the bare direction at a fixed length. By direction, the spin
            // keeps its magnitude, so that both the arrow length and c scale with it.
            if (!byDirection) {
                const float norm = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                for (float& x : v) x /= norm;
            }
            const float c = v[0] * d[0] + v[1] * d[1] + v[2] * d[2];
            // Written as a negated range so that NaN, as from normalising a zero spin, fails the
            // test and the arrow is skipped.
            if (!(s.dotMin <= c && c <= s.dotMax)) continue;
            if (byDirection) {
                const int colour = SpinColourIndex(keyFirst, keyCount, c);
                Arrow(s, p, v, colour, colour);
            } else {
                Arrow(s, p, v, shadeStart, shadeLast);
            }
        }
        shadeStart = shadeLast + 1;
    }
    if (byDirection) DrawColourKey(s, keyFirst, keyCount, -1.0f, 1.0f);
    WriteLine(kScreenUnit, line + " ");
}
}  // namespace

// Splits -1 to 1 into n equal steps: with n = 10, c = 0.5 gives 7.5 and colour first + 7. c = 1
// would give step 10 and is held at 9, while values below -1 end at first.
int SpinColourIndex(int first, int n, float c)
{
    const float scaled = static_cast<float>(n) * (c + 1) / 2;
    const int step = std::min(static_cast<int>(std::trunc(scaled)), n - 1);
    return std::max(first + step, first);
}

void PlotSpinsByDirection(const Scene& scene, const std::vector<Vector3>& positions, const std::vector<Vector3>& spins)
{
    PlotSpins(scene, positions, spins, true);
}

void PlotSpinsByType(const Scene& scene, const std::vector<Vector3>& positions, const std::vector<Vector3>& spins)
{
    PlotSpins(scene, positions, spins, false);
}

void PlotDotBonds(const Scene& s, const std::vector<Vector3>& positions, const std::vector<Vector3>& spins)
{
    if (s.dotBondList.count == 0) return;
    std::vector<Vector3> views;
    AtomsToView(s, positions, s.atomConfig.atomCount, views);
    const std::vector<bool>* slice = s.sliceOn ? &s.inSlice : nullptr;
    const int keyFirst = s.densityScale.first + 1, keyCount = s.densityScale.length - 1;
    // The first spin type carried by atom type t, 0 when none.
    const auto carrier = [&](int t) {
        for (int st = 1; st <= s.spinConfig.typeCount; ++st)
            if (s.spinAtomType[static_cast<std::size_t>(st - 1)] == t) return st;
        return 0;
    };
    std::vector<int> partners;
    for (int k = 0; k < s.dotBondList.count; ++k) {
        const PairEntry& e = s.dotBondList.entries[static_cast<std::size_t>(k)];
        // Orders the two types so that the search goes from the lower to the higher, however the
        // pair was entered.
        const int lo = std::min(e.itype1, e.itype2), hi = std::max(e.itype1, e.itype2);
        const int sLo = carrier(lo), sHi = carrier(hi);
        // Without spins on both types there is no product to test.
        if (sLo == 0 || sHi == 0) continue;
        const int spinLo = FirstSpin(s.spinConfig, sLo), spinHi = FirstSpin(s.spinConfig, sHi);
        const TypeRange a = AtomsOfType(s.atomConfig, lo), b = AtomsOfType(s.atomConfig, hi);
        // The search radius is the larger of the two distance limits; the exact limits follow,
        // squared, in the call for each atom.
        const PairWindowSearch search(views, b.first, b.end, std::max(std::fabs(e.values[0]), std::fabs(e.values[1])),
                                      slice);
        for (int i = a.first; i < a.end; ++i) {
            if (slice && !(*slice)[static_cast<std::size_t>(i)]) continue;
            // When both types are the same, starting at i + 1 keeps an atom from pairing with
            // itself and a rod from being drawn twice.
            search.Partners(i, std::max(b.first, i + 1), e.values[0] * e.values[0], e.values[1] * e.values[1],
                            partners);
            // The offset within the atom type is also the offset within the spin type: with
            // a.first = 8 and spinLo = 4, atom 10 has spin 6. The spins are left unturned, as a
            // rotation doesn't change their dot product.
            const Vector3& u = spins[static_cast<std::size_t>(spinLo + i - a.first)];
            for (int j : partners) {
                const Vector3& w = spins[static_cast<std::size_t>(spinHi + j - b.first)];
                const float dot = u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
                if (!(e.values[2] <= dot && dot <= e.values[3])) continue;
                const int colour = SpinColourIndex(keyFirst, keyCount, dot);
                DrawRod(s.eye, views[static_cast<std::size_t>(i)], views[static_cast<std::size_t>(j)], s.bondRadius,
                        colour, colour, s.light, kSides, true);
            }
        }
    }
}

void DrawColourKey(const Scene& scene, int first, int n, float low, float high)
{
    // n < 1 has to leave here, because the box height is divided by n.
    if (!scene.legendOn || n < 1) return;
    const WindowLimits w = CurrentGraphics().QueryWindow();
    // Sizes are fractions of the current window, so the key keeps its place and proportions at any
    // magnification.
    const float width = 0.03f * (w.x2 - w.x1), H = 0.8f * (w.y2 - w.y1), h = H / static_cast<float>(n);
    const float x0 = w.x1 + 0.01f * (w.x2 - w.x1), y0 = w.y1 + 0.9f * (w.y2 - w.y1), z = -0.01f;
    for (int m = 1; m <= n; ++m) {
        // Box 1 starts one box height below y0, leaving room for the low label above it. For a
        // window from -5 to 5 and n = 40, y0 is 4, h is 0.2 and the boxes run from 3.8 down to
        // -4.2.
        const float top = y0 - static_cast<float>(m) * h, bottom = y0 - static_cast<float>(m + 1) * h;
        const std::array<Point3, 4> box{Point3{x0, bottom, z}, Point3{x0 + width, bottom, z}, Point3{x0 + width, top, z},
                                        Point3{x0, top, z}};
        DrawPolygon(scene.eye, 4, box, first + m - 1, first + m - 1, scene.light);
    }
    const std::array<float, 6> orientation{1, 0, 0, 0, 1, 0};
    // The key runs downwards: low stands above the first colour and high two box heights below the
    // last, at -4.6 in the example above.
    for (const auto& [value, y] : {std::pair{low, y0}, std::pair{high, y0 - H - 3 * h}}) {
        const std::string text = FreeFormatString(value);
        DrawLabel(scene.eye, std::string(Trimmed(text)), scene.foregroundIndex, Point3{x0, y, z}, 0.0f, orientation,
                  0.02f * H);
    }
}
