/*
 * Draws densities as a plane cut or as surfaces of equal density, from binned atoms or from a
 * histogram that was read. For atoms, BinTypeDensity counts positions into a periodic grid and
 * ClosePeriodicGrid must follow, since it fills the end planes and finds the maximum. For
 * histograms, AverageHistogram gives a symmetrized copy but also changes the record, which its
 * callers then put right. Limits and levels that are not set get values from the maximum, and
 * these stay in the scene for later plots.
 */
#include "viewer/DensityCuts.h"

#include "fileio_WIN/Units.h"
#include "viewer/Spins.h"
#include "fileio_WIN/Format.h"
#include "viewer/render/IsoSurface.h"
#include "viewer/render/Slice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// std::round takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int Nearest(float v) { return static_cast<int>(std::round(v)); }
// The % of C++ keeps the sign, so -1 % 10 is -1; adding m and reducing again gives 9. m has to be
// positive.
int Wrap(int k, int m) { return ((k % m) + m) % m; }

// Corners are numbered from 1. The shift by zScreen brings the corner into view coordinates.
Point3 Corner(const Scene& s, int k)
{
    Point3 p = s.corners[static_cast<std::size_t>(k - 1)];
    p[2] += s.zScreen;
    return p;
}

// The cell handed to the slice and the cut plane, both in view coordinates.
void CutGeometry(const Scene& s, SliceCell& cell, Point3& normal, Point3& point)
{
    // Corner 4 is the origin of the cell, and corners 1, 8 and 3 are the ends of its three edges.
    cell = {Corner(s, 4), Corner(s, 1), Corner(s, 8), Corner(s, 3)};
    point = CellPointToView(s, s.cutPoint);
    // The edges are differences of corners, so the zScreen shift would cancel and the unshifted
    // corners do.
    const auto& c = s.corners;
    Vector3 e1, e2, e3;
    for (std::size_t k = 0; k < 3; ++k) {
        e1[k] = c[0][k] - c[3][k];
        e2[k] = c[7][k] - c[3][k];
        e3[k] = c[2][k] - c[3][k];
    }
    // Turns the normal from cell axes to view axes; its length is not brought to 1. With edges of
    // 2, 3 and 4 along x, y and z, the normal (1, 0, 0) becomes (12, 0, 0), the 12 being 3 * 4.
    const Vector3 rx{e1[0], e2[0], e3[0]}, ry{e1[1], e2[1], e3[1]}, rz{e1[2], e2[2], e3[2]};
    normal = {TripleProduct(s.cutNormal, ry, rz), TripleProduct(s.cutNormal, rz, rx), TripleProduct(s.cutNormal, rx, ry)};
}

// The values have to match the conversions in the format. A text longer than the buffer is cut off
// by snprintf.
void Line(const char* format, auto... values)
{
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    WriteLine(kScreenUnit, text);
}

void GridAndSymmetryLines(const Scene& s, int a, int b, int c)
{
    Line(" Using grid: (%3d*%3d*%3d)", a, b, c);
    if (s.symmetrizeOn) Line(" Symmetrizing for space group %3d setting %2d", s.symmetry.spgNumber, s.symmetry.spgSetting);
}
}  // namespace

// Counts points and not intervals, one more than the size along each axis. Sizes of 255 give 256 *
// 256 * 256 = 2^24 and just pass; sizes of 256 give -1.
long long GridPoints(int ma, int mb, int mc)
{
    long long points = 1;
    for (const int m : {ma, mb, mc}) {
        // Each factor is at most 2^31 and the product so far at most kMaxGridPoints (2^24).
        points *= static_cast<long long>(m) + 1;
        if (points > kMaxGridPoints) return -1;
    }
    return points;
}

void BinningGrid::Allocate(int a, int b, int c)
{
    ma = a, mb = b, mc = c;
    // The extra point along each axis holds the closing plane. The assignment also sets the counts
    // to zero.
    values.assign(static_cast<std::size_t>(a + 1) * (b + 1) * (c + 1), 0.0f);
}

BinningGrid& TheBinningGrid()
{
    static BinningGrid grid;
    return grid;
}

// The number of counts one atom adds to a symmetrized grid: 8 operations with 2 centrings give 16,
// and no centrings count as one. Dividing by it brings grid values back to the scale of plain
// counts.
int SymmetryImages(const Scene& s)
{
    return std::max(1, s.symmetry.symOpCount * std::max(1, s.symmetry.centringCount));
}

// With `clear` false the counts are added to those of the types binned before.
void BinTypeDensity(const Scene& s, BinningGrid& g, const std::vector<Vector3>& positions, int t, bool clear)
{
    if (clear) std::fill(g.values.begin(), g.values.end(), 0.0f);
    int first = 0;
    // Atoms are stored type by type: with 10, 20 and 30 atoms, type 3 covers the indices 30 to 59.
    for (int u = 1; u < t; ++u) first += s.atomConfig.atomsOfType[static_cast<std::size_t>(u - 1)];
    const int end = first + s.atomConfig.atomsOfType[static_cast<std::size_t>(t - 1)];
    const float n[3] = {static_cast<float>(s.n1), static_cast<float>(s.n2), static_cast<float>(s.n3)};
    const float shift[3] = {s.sfa, s.sfb, s.sfc};
    const int m[3] = {g.ma, g.mb, g.mc};
    for (int a = first; a < end; ++a) {
        const Vector3& p = positions[static_cast<std::size_t>(a)];
        if (!s.symmetrizeOn) {
            int idx[3];
            for (int d = 0; d < 3; ++d)
                idx[d] = Wrap(Nearest(((p[static_cast<std::size_t>(d)] + 1) / 2 * n[d] + shift[d]) * static_cast<float>(m[d])), m[d]);
            g.at(idx[0], idx[1], idx[2]) += 1;
            continue;
        }
        float f[3];
        for (int d = 0; d < 3; ++d) {
            const float v = (p[static_cast<std::size_t>(d)] + 1) / 2 * n[d];
            // The operations act on the place within one cell, so the whole cells are taken off
            // first. The shift follows after the operation; added earlier, it would move the atom
            // against the symmetry elements.
            f[d] = v - std::floor(v);
        }
        const int centrings = std::max(1, s.symmetry.centringCount);
        for (int o = 0; o < s.symmetry.symOpCount; ++o) {
            const SymmetryOperation& op = s.symmetry.symOps[static_cast<std::size_t>(o)];
            float r[3];
            for (std::size_t row = 0; row < 3; ++row)
                r[row] = op.rotation[0][row] * f[0] + op.rotation[1][row] * f[1] + op.rotation[2][row] * f[2] +
                         op.translation[row];
            for (int cv = 0; cv < centrings; ++cv) {
                const Vector3 c = s.symmetry.centringCount > 0 ? s.symmetry.centringVectors[static_cast<std::size_t>(cv)]
                                                               : Vector3{0, 0, 0};
                int idx[3];
                for (std::size_t d = 0; d < 3; ++d)
                    idx[d] = Wrap(Nearest((r[d] + c[d] + shift[d]) * static_cast<float>(m[d])), m[d]);
                g.at(idx[0], idx[1], idx[2]) += 1;
            }
        }
    }
}

// Copies the first planes onto the last ones, c before b before a, so that edges and corners come
// out right. It overwrites rather than adds, which allows it to run again after another type has
// been binned.
float ClosePeriodicGrid(BinningGrid& g)
{
    for (int i = 0; i <= g.ma; ++i)
        for (int j = 0; j <= g.mb; ++j) g.at(i, j, g.mc) = g.at(i, j, 0);
    for (int i = 0; i <= g.ma; ++i)
        for (int k = 0; k <= g.mc; ++k) g.at(i, g.mb, k) = g.at(i, 0, k);
    for (int j = 0; j <= g.mb; ++j)
        for (int k = 0; k <= g.mc; ++k) g.at(g.ma, j, k) = g.at(0, j, k);
    g.at(g.ma, g.mb, g.mc) = g.at(0, 0, 0);
    float gmax = 0;
    // From 1 on is enough: the planes at 0 equal the closed planes at the upper end.
    for (int k = 1; k <= g.mc; ++k)
        for (int j = 1; j <= g.mb; ++j)
            for (int i = 1; i <= g.ma; ++i) gmax = std::max(gmax, g.at(i, j, k));
    return gmax;
}

void AutomaticLimits(float& low, float& high, float gmax)
{
    if (low < 0 && high < 0) {
        high = gmax / 2.71828f;
        low = gmax / 100;
    } else if (low < 0) {
        low = high / 36.78797f;
    } else if (high < 0) {
        high = low * 36.78797f;
    }
}

// Returns the averaged grid and leaves h.values as it was except for the centre, which is set to
// 0; h.maxValue becomes the maximum of the averages. The caller has to restore the centre.
std::vector<float> AverageHistogram(Scene& s)
{
    HistogramRecord& h = s.histogram;
    const int sx = h.nx + 1, sy = h.ny + 1;
    const auto index = [&](int i, int j, int k) { return static_cast<std::size_t>(i + sx * (j + sy * k)); };
    // Kept apart from h.values because later points still need the unaveraged values for their
    // sums.
    std::vector<float> S(h.values.size(), 0.0f);
    std::vector<bool> done(h.values.size(), false);
    const int cx = h.centre[0], cy = h.centre[1], cz = h.centre[2];
    h.maxValue = 0;
    // The reader of a centred grid puts the maximum at the centre, where it would decide the new
    // maximum by itself.
    h.values[index(cx, cy, cz)] = 0;
    const int ops = std::max(1, s.symmetry.symOpCount);
    const float w = 1.0f / static_cast<float>(ops);
    // Turns the point about the centre and rounds to the nearest grid point; translations play no
    // part. False means that the image falls outside the grid, and q must not be used as an index
    // then.
    const auto image = [&](int o, int i, int j, int k, int q[3]) {
        const Columns3& W = s.symmetry.symOps[static_cast<std::size_t>(o)].rotation;
        const float p[3] = {static_cast<float>(i - cx), static_cast<float>(j - cy), static_cast<float>(k - cz)};
        const int c[3] = {cx, cy, cz};
        for (std::size_t r = 0; r < 3; ++r) q[r] = Nearest(W[0][r] * p[0] + W[1][r] * p[1] + W[2][r] * p[2]) + c[r];
        return q[0] >= 0 && q[0] <= 2 * cx && q[1] >= 0 && q[1] <= 2 * cy && q[2] >= 0 && q[2] <= 2 * cz;
    };
    for (int i = 0; i <= h.nx; ++i)
        for (int j = 0; j <= h.ny; ++j)
            for (int k = 0; k <= h.nz; ++k) {
                if (done[index(i, j, k)]) continue;
                float v = h.values[index(i, j, k)];
                int q[3];
                // Starts at 1 because v already holds the point's own value, which stands for
                // operation 0.
                for (int o = 1; o < ops; ++o)
                    if (image(o, i, j, k, q)) v += h.values[index(q[0], q[1], q[2])];
                v *= w;
                h.maxValue = std::max(h.maxValue, v);
                S[index(i, j, k)] = v;
                done[index(i, j, k)] = true;
                // The images share the average, so they are filled now and skipped when the loops
                // reach them.
                for (int o = 1; o < ops; ++o)
                    if (image(o, i, j, k, q) && !done[index(q[0], q[1], q[2])]) {
                        S[index(q[0], q[1], q[2])] = v;
                        done[index(q[0], q[1], q[2])] = true;
                    }
            }
    return S;
}

// The shown types are added up on one grid and cut once at the end, so a table line gives the
// maximum of the types so far.
void PlotDensityCut(Scene& s, BinningGrid& g, const std::vector<Vector3>& positions)
{
    SliceCell cell;
    Point3 normal, point;
    CutGeometry(s, cell, normal, point);
    GridAndSymmetryLines(s, g.ma, g.mb, g.mc);
    WriteLine(kScreenUnit, " Type    Low density  High density  Max density");
    const int images = s.symmetrizeOn ? SymmetryImages(s) : 1;
    bool first = true;
    for (int t = 1; t <= s.atomConfig.typeCount; ++t) {
        if (!s.typeShown[static_cast<std::size_t>(t - 1)]) continue;
        BinTypeDensity(s, g, positions, t, first);
        first = false;
        float gmax = ClosePeriodicGrid(g);
        if (s.symmetrizeOn) gmax /= static_cast<float>(images);
        // The first shown type settles automatic limits; after that they are no longer negative
        // and hold for the types that follow.
        AutomaticLimits(s.dlow, s.dhigh, gmax);
        Line(" %2d      %9.5f    %9.5f     %9.5f", t, s.dlow, s.dhigh, gmax);
    }
    // No type shown: nothing binned, only the box is drawn.
    if (first) return;
    // The grid still holds the raw counts, so the limits are scaled up instead of the grid down:
    // with 16 images, a limit of 2 is compared as 32.
    const float scale = static_cast<float>(images);
    DrawDensitySlice(s.eye, cell, g.values, g.ma, g.mb, g.mc, s.dlow * scale, s.dhigh * scale, s.densityScale.first,
                     s.densityScale.last, normal, point, s.densityScale.last);
    DrawColourKey(s, s.densityScale.first + 1, s.densityScale.length - 1, s.dlow, s.dhigh);
}

void PlotHistogramCut(Scene& s)
{
    HistogramRecord& h = s.histogram;
    SliceCell cell;
    Point3 normal, point;
    CutGeometry(s, cell, normal, point);
    GridAndSymmetryLines(s, h.nx, h.ny, h.nz);
    WriteLine(kScreenUnit, " Low density  High density  Max density");
    std::vector<float> averaged;
    // Has to come before maxValue is read, since averaging replaces it.
    if (s.symmetrizeOn) averaged = AverageHistogram(s);
    const float gmax = h.maxValue;
    AutomaticLimits(s.hdlow, s.hdhigh, gmax);
    Line(" %9.5f    %9.5f     %9.5f", s.hdlow, s.hdhigh, gmax);
    DrawDensitySlice(s.eye, cell, s.symmetrizeOn ? averaged : h.values, h.nx, h.ny, h.nz, s.hdlow, s.hdhigh,
                     s.densityScale.first, s.densityScale.last, normal, point, -1);
    // Fills the centre that averaging set to 0, here with the maximum of the averaged grid.
    if (s.symmetrizeOn) h.values[static_cast<std::size_t>(h.centre[0] + (h.nx + 1) * (h.centre[1] + (h.ny + 1) * h.centre[2]))] = h.maxValue;
    DrawColourKey(s, s.densityScale.first, s.densityScale.length, s.hdlow, s.hdhigh);
}

// Unlike the cut, this gives each shown type a surface of its own: the grid is cleared, binned and
// drawn before the next type uses it.
void PlotDensitySurface(Scene& s, BinningGrid& g, const std::vector<Vector3>& positions)
{
    SliceCell cell;
    Point3 normal, point;
    CutGeometry(s, cell, normal, point);
    GridAndSymmetryLines(s, g.ma, g.mb, g.mc);
    WriteLine(kScreenUnit, " Type          Used density   Max density");
    const int images = s.symmetrizeOn ? SymmetryImages(s) : 1;
    // The shade ranges lie end to end: the first starts behind the polyhedron shades, a later one
    // behind the range before it.
    int shadeStart = s.polyhedronShades.last + 1;
    int k = 0;
    for (int t = 1; t <= s.atomConfig.typeCount; ++t) {
        if (!s.typeShown[static_cast<std::size_t>(t - 1)]) continue;
        // Counts shown types and not type numbers: with types 1 and 3 shown, they use the entries
        // 0 and 1.
        const int shadeLast = s.atomShadesLast[static_cast<std::size_t>(k++)];
        BinTypeDensity(s, g, positions, t, true);
        float gmax = ClosePeriodicGrid(g);
        if (s.symmetrizeOn) gmax /= static_cast<float>(images);
        float& level = s.dens[static_cast<std::size_t>(t - 1)];
        // An unset level becomes the maximum divided by 2.71828 and is kept in the scene, so the
        // next plot finds it set.
        if (level <= 0) level = gmax / 2.71828f;
        Line(" %2d            %8.4f       %8.4f", t, level, gmax);
        DrawIsoSurface(s.eye, cell, g.values, g.ma, g.mb, g.mc, level * static_cast<float>(images), shadeStart,
                       shadeLast, s.light, true);
        shadeStart = shadeLast + 1;
    }
}

void PlotHistogramSurface(Scene& s)
{
    HistogramRecord& h = s.histogram;
    SliceCell cell;
    Point3 normal, point;
    CutGeometry(s, cell, normal, point);
    GridAndSymmetryLines(s, h.nx, h.ny, h.nz);
    std::vector<float> averaged;
    float gmax = 0;
    // Saved because averaging replaces the maximum, and needed again below to refill the centre.
    const float kept = h.maxValue;
    if (s.symmetrizeOn) {
        averaged = AverageHistogram(s);
        gmax = h.maxValue;
        h.maxValue = kept;
    } else {
        for (float v : h.values) gmax = std::max(gmax, v);
    }
    // An automatic first level also resets the second one.
    if (s.hdens <= 0) {
        s.hdens = gmax / 2.71828f;
        s.hdens2 = 0;
    }
    if (s.hdens2 > 0) {
        WriteLine(kScreenUnit, " Used densities               Max density");
        Line(" %8.4f%8.4f             %8.4f", s.hdens, s.hdens2, gmax);
    } else {
        WriteLine(kScreenUnit, " Used density                 Max density");
        Line(" %8.4f                     %8.4f", s.hdens, gmax);
    }
    WriteFree(kScreenUnit, s.eye[0], s.eye[1], s.eye[2], cell[0][0], cell[0][1], cell[0][2], cell[1][0], cell[1][1],
              cell[1][2], cell[2][0], cell[2][1], cell[2][2], cell[3][0], cell[3][1], cell[3][2], h.nx, h.ny, h.nz,
              s.hdens, s.polyhedronShades.first, s.polyhedronShades.last);
    if (s.symmetrizeOn) {
        DrawIsoSurface(s.eye, cell, averaged, h.nx, h.ny, h.nz, s.hdens, s.polyhedronShades.first,
                       s.polyhedronShades.last, s.light, true);
        // Puts back what averaging took from the centre. For a centred grid this is the value that
        // the reader had stored there.
        h.values[static_cast<std::size_t>(h.centre[0] + (h.nx + 1) * (h.centre[1] + (h.ny + 1) * h.centre[2]))] = kept;
        return;
    }
    DrawIsoSurface(s.eye, cell, h.values, h.nx, h.ny, h.nz, s.hdens, s.polyhedronShades.first, s.polyhedronShades.last,
                   s.light, true);
    DrawIsoSurface(s.eye, cell, h.values, h.nx, h.ny, h.nz, s.hdens2, s.bondShades.first, s.bondShades.last, s.light,
                   true);
}
