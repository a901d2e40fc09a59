/*
 * Finds how atoms of a configuration spread about a crystallographic site. Atoms are folded into
 * one cell, assigned to the symmetry equivalents of the site, and mapped back onto its first
 * position, where the displacements are collected into a tensor and histograms for a Gaussian fit.
 * Other functions diagonalise or convert tensors and list distances between averaged sites.
 * Coordinates run over [-1, 1) in half-cell units, while symmetry operations act on fractions in
 * [0, 1), so many steps convert between the two. SetMapping must precede FoldIntoCell,
 * SiteNormalMatrix must precede RefineSite, and SetTies must precede the parameter and fit
 * functions.
 */
#include "UsefulAnalyzeCfg/SiteSpreadSites.h"

#include "config/LeastSquares.h"
#include "fileio_WIN/Dialogue.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr float kPi = 3.1415927f;

Vector3 Times(const Matrix3& m, const Vector3& v)
{
    Vector3 r{};
    for (int i = 0; i < 3; ++i) r[i] = m(i, 0) * v[0] + m(i, 1) * v[1] + m(i, 2) * v[2];
    return r;
}

// The result is a separate matrix, so a caller may assign it back to one of the operands, as
// FoldIntoCell does with box.
Matrix3 Product(const Matrix3& a, const Matrix3& b)
{
    Matrix3 c;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
    return c;
}

// A displacement in [-1, 1) (half-cell units) from a difference of reduced coordinates.
float Wrap(float d) { return PositiveMod(d + 3.0f, 2.0f) - 1.0f; }

}  // namespace

// Reduces a to [0, b) for positive b. Using floor makes negative values wrap upwards: -0.25 with b
// = 1 gives 0.75, where fmod would return -0.25.
float PositiveMod(float a, float b)
{
    float r = a - std::floor(a / b) * b;
    if (r >= b || r < 0) r = 0;  // rounding of a tiny negative a
    return r;
}

// Builds the matrix that takes fractions of the configuration box to fractions of the target cell,
// along with its inverse. mapping.cells must already be set. A false return means K can't be
// inverted and the mapping must not be used.
bool SetMapping(CellMapping& mapping, const Matrix3& a, float denominator)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) mapping.K(i, j) = static_cast<float>(mapping.cells[j]) * a(i, j) / denominator;
    float determinant = 0;
    InvertMatrix3(mapping.K, mapping.inverseK, determinant);
    return determinant != 0 && std::isfinite(determinant);
}

// Replaces coordinates and box in place, so a second call on the same data would shrink the cell
// again.
void FoldIntoCell(std::span<float> xyz, Matrix3& box, const CellMapping& mapping)
{
    const std::size_t atoms = xyz.size() / 3;
    // In this branch the cell axes are parallel to the box axes, so each coordinate is scaled
    // alone and neither K nor origin is used.
    if (mapping.isym >= 1) {
        for (std::size_t a = 0; a < atoms; ++a)
            for (int j = 0; j < 3; ++j) {
                float& x = xyz[3 * a + j];
                // With 4 cells, x = 0.3 becomes 1.3 * 4 = 5.2, which reduces to 1.2 and ends as
                // 0.2.
                x = PositiveMod((x + 1.0f) * static_cast<float>(mapping.cells[j]), 2.0f) - 1.0f;
            }
        // Each column of box is one axis, so axis j is shortened by its own number of cells.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) box(i, j) /= static_cast<float>(mapping.cells[j]);
        return;
    }
    for (std::size_t a = 0; a < atoms; ++a) {
        Vector3 y;
        for (int j = 0; j < 3; ++j) y[j] = (xyz[3 * a + j] + 1.0f) / 2.0f;
        const Vector3 q = Times(mapping.K, y);
        // The origin is subtracted after K has been applied, so it is expressed in fractions of
        // the target cell.
        for (int i = 0; i < 3; ++i) xyz[3 * a + i] = 2.0f * PositiveMod(q[i] - mapping.origin[i] + 10.0f, 1.0f) - 1.0f;
    }
    // If q = K y, the same point in space is box * y = (box * inverseK) * q, hence multiplication
    // from the right.
    box = Product(box, mapping.inverseK);
}

// Lists the images of p under the operations of the site, each combined with each centring vector.
// The order matters, because the index in this list is the position number used by AssignAtoms,
// RefineSite and GatherImages.
std::vector<Equivalent> EquivalentPositions(const SpaceGroup& group, const WyckoffPosition& site, const Vector3& p,
                                            bool asFractions)
{
    const int centring = std::max(group.centringCount(), 1);
    // Multiplicity counts the centred copies too: 8 with 4 centring vectors needs only 2 operation
    // codes.
    const int codes = site.multiplicity / centring;
    if (codes > static_cast<int>(site.operationCodes.size()))
        ErrorStop("The Wyckoff position of multiplicity " + std::to_string(site.multiplicity) + " lists only " +
                  std::to_string(site.operationCodes.size()) + " operations in space group " +
                  std::to_string(group.number));
    std::vector<Equivalent> out;
    for (int k = 0; k < codes; ++k) {
        const int r = site.operationCodes[k];
        if (r < 1 || r > group.operationCount())
            ErrorStop("Operation " + std::to_string(r) + " of a Wyckoff position is not one of the " +
                      std::to_string(group.operationCount()) + " operations of space group " +
                      std::to_string(group.number));
        // Operation codes count from 1, the arrays from 0.
        const Matrix3& rotation = group.operationMatrices[r - 1];
        const Vector3 z = Times(rotation, p);
        for (int c = 0; c < group.centringCount(); ++c) {
            Equivalent e;
            // The rotation is kept because the shift of this image follows from the shift of p
            // through it; RefineSite relies on that.
            e.rotation = rotation;
            for (int i = 0; i < 3; ++i) {
                const float v =
                    PositiveMod(z[i] + group.centringVectors[c][i] + group.operationTranslations[r - 1][i] + 1.0f, 1.0f);
                e.position[i] = asFractions ? v : 2.0f * v - 1.0f;
            }
            out.push_back(e);
        }
    }
    return out;
}

// Prepares the least-squares equations for the free coordinates of the site. With w = rotation *
// positionMatrix, n sums the transpose of w times w over the equivalents, and h sums the matching
// projection of the constant part. Neither depends on the atoms, so one result serves repeated
// refinements.
SiteNormals SiteNormalMatrix(const std::vector<Equivalent>& equivalents, const WyckoffPosition& site)
{
    SiteNormals s;
    for (const Equivalent& e : equivalents) {
        const Matrix3 w = Product(e.rotation, site.positionMatrix);
        const Vector3 wc = Times(w, site.constantPart);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) s.n(i, j) += w(0, i) * w(0, j) + w(1, i) * w(1, j) + w(2, i) * w(2, j);
            s.h[i] += w(0, i) * wc[0] + w(1, i) * wc[1] + w(2, i) * wc[2];
        }
    }
    float off = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != j) off += std::fabs(s.n(i, j));
    // RefineSite solves for each free coordinate separately, which is exact when this flag is
    // false.
    s.offDiagonal = off > 0;
    return s;
}

// Assigns the atoms first to last - 1 to their nearest centre, moves the centres to the mean of
// their atoms and repeats until the number of assigned atoms stays the same. offset is input and
// output: it is subtracted from the coordinates and, with moveOffset, absorbs the shift common to
// all positions.
Assignment AssignAtoms(std::span<const float> xyz, int first, int last, const std::vector<Equivalent>& equivalents,
                       const Matrix3& metric, float maxDisplacement, Vector3& offset, bool moveOffset, int passLimit)
{
    const std::size_t neq = equivalents.size();
    Assignment as;
    as.centre.resize(neq);
    for (std::size_t k = 0; k < neq; ++k) as.centre[k] = equivalents[k].position;
    const float r2max = maxDisplacement * maxDisplacement;
    int previous = 0;
    std::vector<std::array<double, 3>> sums(neq);
    while (true) {
        ++as.passes;
        // Tallies start afresh in each pass; only the centres and the offset carry over.
        as.count.assign(neq, 0);
        as.deviation.assign(neq, Vector3{});
        as.list.clear();
        for (auto& s : sums) s = {0, 0, 0};
        for (int a = first; a < last; ++a) {
            int best = -1;
            // Starting at the limit with a strict comparison leaves out atoms at or beyond
            // maxDisplacement, and gives an atom equally near two centres to the one listed first.
            float bestR2 = r2max;
            Vector3 bestD{};
            for (std::size_t k = 0; k < neq; ++k) {
                Vector3 d;
                // The wrapping makes an atom just inside one face close to a centre just inside
                // the opposite face.
                for (int j = 0; j < 3; ++j) d[j] = Wrap(xyz[3 * static_cast<std::size_t>(a) + j] - offset[j] - as.centre[k][j]);
                const float r2 = MetricSquare(metric, d);
                if (r2 < bestR2) {
                    bestR2 = r2;
                    best = static_cast<int>(k);
                    bestD = d;
                }
            }
            // An atom near no centre is left out of the list, so found may be smaller than last -
            // first.
            if (best < 0) continue;
            as.list.emplace_back(a, best);
            for (int j = 0; j < 3; ++j) sums[best][j] += bestD[j];
            ++as.count[best];
        }
        as.found = static_cast<int>(as.list.size());
        // The drift is averaged over occupied positions with equal weight, however many atoms each
        // holds.
        std::array<double, 3> mean{0, 0, 0};
        int used = 0;
        for (std::size_t k = 0; k < neq; ++k) {
            if (as.count[k] < 1) continue;
            for (int j = 0; j < 3; ++j) {
                as.deviation[k][j] = static_cast<float>(sums[k][j] / as.count[k]);
                mean[j] += as.deviation[k][j];
            }
            ++used;
        }
        // At least one assigned atom guarantees that used isn't zero below.
        if (as.found > 0) {
            Vector3 u;
            for (int j = 0; j < 3; ++j) u[j] = static_cast<float>(mean[j] / used);
            if (moveOffset)
                for (int j = 0; j < 3; ++j) offset[j] += u[j];
            for (std::size_t k = 0; k < neq; ++k)
                for (int j = 0; j < 3; ++j) {
                    // The common shift u is taken out of the centres, as otherwise it would be
                    // counted both here and in offset.
                    as.centre[k][j] = Wrap(as.centre[k][j] + as.deviation[k][j] - u[j]);
                    // From here on deviation is measured from the ideal position and not from the
                    // centre of the previous pass; RefineSite needs it in this form.
                    as.deviation[k][j] = Wrap(as.centre[k][j] - equivalents[k].position[j]);
                }
        }
        // Counts of 98, 100 and 100 end the loop in the third pass. As previous starts at 0, a
        // first pass that finds nothing ends it at once.
        if (as.found == previous) break;
        if (as.passes >= passLimit) {
            as.settled = false;
            break;
        }
        previous = as.found;
    }
    return as;
}

// Moves p along the directions its symmetry leaves free, so that its equivalents best follow the
// observed deviations. The equivalents must be those from which both the assignment and the
// normals were made.
Vector3 RefineSite(const Assignment& assignment, const std::vector<Equivalent>& equivalents,
                   const SiteNormals& normals, const WyckoffPosition& site, const Vector3& p)
{
    Vector3 rhs{};
    for (std::size_t k = 0; k < equivalents.size(); ++k) {
        const Matrix3 w = Product(equivalents[k].rotation, site.positionMatrix);
        // The factor 0.5 turns deviations in half-cell units into fractions, the units of p. A
        // single identity equivalent with zero h and a deviation of 0.02 therefore moves p by
        // 0.01.
        for (int i = 0; i < 3; ++i)
            for (int r = 0; r < 3; ++r) rhs[i] += w(r, i) * 0.5f * assignment.deviation[k][r];
    }
    Vector3 delta{};
    for (int j = 0; j < 3; ++j) {
        rhs[j] -= normals.h[j];
        // A zero diagonal belongs to a coordinate the site doesn't leave free, so it gets no
        // shift.
        delta[j] = normals.n(j, j) != 0 ? rhs[j] / normals.n(j, j) : 0.0f;
    }
    const Vector3 move = Times(site.positionMatrix, delta);
    Vector3 refined;
    for (int i = 0; i < 3; ++i) refined[i] = p[i] + move[i];
    return refined;
}

// Applies all operations of the group to each assigned atom and keeps the images that fall near
// the first position, so that atoms of all equivalents add to one distribution. Here list and
// offset come from AssignAtoms, and box has to convert half-cell units to lengths.
Displacements GatherImages(std::span<const float> xyz, const std::vector<std::pair<int, int>>& list,
                           const Vector3& offset, const SpaceGroup& group, const Vector3& firstFraction,
                           const Matrix3& box, float maxDisplacement, int bins, int positions, bool cube, bool radial)
{
    Displacements out;
    out.squares.assign(static_cast<std::size_t>(positions), 0.0);
    out.radial.assign(static_cast<std::size_t>(bins), 0.0f);
    if (cube) out.cube.assign(static_cast<std::size_t>(bins) * bins * bins, 0.0f);
    const float r = maxDisplacement;
    const float r2max = r * r;
    const float width = r / static_cast<float>(bins);
    std::array<double, 9> s{};
    for (const auto& [atom, k] : list) {
        Vector3 y;
        // The offset is removed before the symmetry is applied, since the operations hold only
        // about the proper origin.
        for (int j = 0; j < 3; ++j) y[j] = (xyz[3 * static_cast<std::size_t>(atom) + j] - offset[j] + 1.0f) / 2.0f;
        for (int op = 0; op < group.operationCount(); ++op) {
            const Vector3 ry = Times(group.operationMatrices[op], y);
            for (int c = 0; c < group.centringCount(); ++c) {
                Vector3 d;
                for (int i = 0; i < 3; ++i) {
                    const float v =
                        PositiveMod(ry[i] + group.centringVectors[c][i] + group.operationTranslations[op][i] + 1.0f, 1.0f);
                    // The difference of two fractions is doubled to reach half-cell units and
                    // wrapped to the nearest periodic image.
                    d[i] = Wrap(2.0f * (v - firstFraction[i]));
                }
                const Vector3 cart = Times(box, d);
                const float r2 = cart[0] * cart[0] + cart[1] * cart[1] + cart[2] * cart[2];
                // Most operations carry an atom to some other equivalent; this test discards those
                // images.
                if (!(r2 < r2max)) continue;
                ++out.inside;
                // The tensor is summed from d in half-cell units, whereas squares, cube and radial
                // use lengths.
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) s[i + 3 * j] += static_cast<double>(d[i]) * d[j];
                out.squares[static_cast<std::size_t>(k)] += r2;
                if (cube) {
                    std::array<int, 3> b{};
                    bool in = true;
                    for (int j = 0; j < 3; ++j) {
                        const float dj = cart[j] / r;
                        if (!(std::fabs(dj) < 1.0f)) in = false;
                        // With r = 1 and 20 bins, a component of 0.25 gives 12.5 and thus bin 12.
                        // The upper bound catches a value just below 1 that rounds up to bins.
                        b[j] = std::min(static_cast<int>((dj + 1.0f) * static_cast<float>(bins) / 2.0f), bins - 1);
                    }
                    if (in) {
                        ++out.inCube;
                        // The first axis varies slowest; CubePositions must list its points in the
                        // same order.
                        out.cube[(static_cast<std::size_t>(b[0]) * bins + b[1]) * bins + b[2]] += 1.0f;
                    }
                }
                if (radial) {
                    const int b = static_cast<int>(std::sqrt(r2) / width);
                    // Rounding can put a distance just under r into bin number bins, which doesn't
                    // exist.
                    if (b < bins) out.radial[static_cast<std::size_t>(b)] += 1.0f;
                }
            }
        }
    }
    // Without any image inside, the mean is not formed, which avoids dividing by zero.
    if (out.inside > 0)
        for (int i = 0; i < 9; ++i) out.s.values[i] = static_cast<float>(s[i] / out.inside);
    return out;
}

// Returns the middle of cube bin j as a length, for an even number of bins. For j = 12, 20 bins
// and a displacement of 1 it is 2.5 * 0.1 = 0.25, halfway along the stretch from 0.2 to 0.3.
float CubeCentre(int j, int bins, float maxDisplacement)
{
    return (static_cast<float>(j + 1 - bins / 2) - 0.5f) * 2.0f * maxDisplacement / static_cast<float>(bins);
}

// Lists the bin centres as consecutive triples in the order of the cube counts, so that point n of
// the fit pairs count n with its position. The units of the triples are set by halfInverse.
std::vector<float> CubePositions(const Matrix3& halfInverse, int bins, float maxDisplacement)
{
    std::vector<float> x;
    x.reserve(3 * static_cast<std::size_t>(bins) * bins * bins);
    for (int b1 = 0; b1 < bins; ++b1)
        for (int b2 = 0; b2 < bins; ++b2)
            for (int b3 = 0; b3 < bins; ++b3) {
                const Vector3 u{CubeCentre(b1, bins, maxDisplacement), CubeCentre(b2, bins, maxDisplacement),
                                CubeCentre(b3, bins, maxDisplacement)};
                const Vector3 f = Times(halfInverse, u);
                x.insert(x.end(), f.begin(), f.end());
            }
    return x;
}

// Describes how the ten parameters depend on each other. An entry holding its own number is free,
// another number means it follows that parameter times factor, and 0 holds it at zero.
void SetTies(ParameterTies& ties, int flag, const SpaceGroup& group, const WyckoffPosition& site)
{
    for (int n = 0; n < 4; ++n) {
        // The scale and the three centre coordinates are free whatever the flag.
        ties.tie[n] = n + 1;
        ties.factor[n] = 1.0f;
    }
    // Other flags leave the six matrix entries as they were, so the caller must have filled them.
    if (flag != 0 && flag != 1) return;
    const int row = site.constraintRow;
    for (int n = 4; n < 10; ++n) {
        if (flag == 0) {
            ties.tie[n] = n + 1;
            ties.factor[n] = 1.0f;
            continue;
        }
        // A row outside the table counts as code 0, which fixes all six matrix entries at zero.
        const int c = row >= 1 && row <= kConstraintRows ? group.reciprocalConstraintCodes[row - 1][n - 4] : 0;
        if (c == 0) {
            ties.tie[n] = 0;
            ties.factor[n] = 0.0f;
        } else {
            // Codes number the six matrix entries from 1, and the parameters before them shift
            // this by 4: code 1 means parameter 5.
            ties.tie[n] = c + 4;
            ties.factor[n] = group.reciprocalConstraintRelations[row - 1][n - 4];
        }
    }
}

// Puts the free parameters at the front of list and the others at the back, and returns how many
// are free. If 6 and 7 follow 5, and 8 to 10 are zero, the list is 1, 2, 3, 4, 5, 10, 9, 8, 7, 6
// and the result is 5.
int ListParameters(const ParameterTies& ties, std::array<int, 10>& list)
{
    int free = 0, fixed = 9;
    for (int n = 1; n <= 10; ++n) {
        if (ties.tie[n - 1] == n)
            list[free++] = n;
        else
            list[fixed--] = n;
    }
    return free;
}

// Derives starting values from the measured tensor s, with the centre at zero. A false return
// means that s can't be inverted and that only the scale has been set.
bool StartingParameters(const ParameterTies& ties, const Matrix3& s, int inCube, float maxDisplacement, int bins,
                        float volume, std::array<float, 10>& a)
{
    a.fill(0.0f);
    const float cell = 2.0f * maxDisplacement / static_cast<float>(bins);
    // The power of 2 pi belongs to the norm of a three-dimensional Gaussian; the model supplies
    // only the root of the determinant.
    a[0] = static_cast<float>(inCube) * cell * cell * cell / volume / std::pow(2.0f * kPi, 1.5f);
    Matrix3 m0;
    float determinant = 0;
    InvertMatrix3(s, m0, determinant);
    if (!(determinant != 0) || !std::isfinite(determinant)) return false;
    // Halving displacements divides their tensor by 4, so the inverse of a tensor in half-cell
    // units grows by 4 when expressed in fractions.
    const std::array<float, 10> p{0, 0, 0, 0, 4 * m0(0, 0), 4 * m0(1, 1), 4 * m0(2, 2), 4 * m0(0, 1), 4 * m0(0, 2), 4 * m0(1, 2)};
    std::array<int, 10> z{};
    for (int n = 4; n < 10; ++n) {
        const int t = ties.tie[n];
        if (t == 0) continue;
        // Each tied entry offers its own estimate of the free parameter, and these are averaged.
        // Entries 100, 110 and 120 tied with factor 1 give 110 for all three.
        a[t - 1] += p[n] / ties.factor[n];
        ++z[t - 1];
    }
    for (int n = 4; n < 10; ++n)
        if (z[n] != 0) a[n] /= static_cast<float>(z[n]);
    // Runs after the averaging, so the dependent entries are copies of the final value.
    for (int n = 4; n < 10; ++n)
        if (ties.tie[n] != 0) a[n] = ties.factor[n] * a[ties.tie[n] - 1];
    return true;
}

// Gives the Gaussian and its derivatives at one point of the cube. The matrix, its inverse and its
// determinant are kept between calls and renewed only at point 1, so each evaluation with new
// parameters must begin there.
void DisplacementModel::operator()(int& point, float, std::span<float> a, float& y, std::span<float> dyda)
{
    const auto& tie = ties->tie;
    const auto& fac = ties->factor;
    if (point == 1) {
        // Dependent parameters are rewritten in the caller's array, which keeps them in step as
        // the fit changes the free ones.
        for (int n = 0; n < static_cast<int>(a.size()); ++n)
            if (tie[n] != 0) a[n] = fac[n] * a[tie[n] - 1];
        m(0, 0) = a[4];
        m(1, 1) = a[5];
        m(2, 2) = a[6];
        m(0, 1) = m(1, 0) = a[7];
        m(0, 2) = m(2, 0) = a[8];
        m(1, 2) = m(2, 1) = a[9];
        InvertMatrix3(m, inverse, determinant);
    }
    const float* x = positions->data() + 3 * static_cast<std::size_t>(point - 1);
    const Vector3 d{x[0] - a[1], x[1] - a[2], x[2] - a[3]};
    const Vector3 md = Times(m, d);
    const float q = d[0] * md[0] + d[1] * md[1] + d[2] * md[2];
    // The root of the determinant keeps the integral of the Gaussian independent of its widths, so
    // a[0] alone carries the amount.
    const float f = std::sqrt(determinant) * std::exp(-q / 2.0f);
    y = a[0] * f;
    // Must be cleared because several tied parameters add to the same entry below, each weighted
    // by its factor.
    std::fill(dyda.begin(), dyda.end(), 0.0f);
    dyda[tie[0] - 1] += fac[0] * f;
    for (int j = 0; j < 3; ++j) dyda[tie[j + 1] - 1] += fac[j + 1] * y * md[j];
    for (int n = 4; n < 7; ++n) {
        const int k = n - 4;
        // The diagonal derivative is halved and the off-diagonal one below is not, because an
        // off-diagonal entry occurs twice in the symmetric matrix.
        if (tie[n] != 0) dyda[tie[n] - 1] += fac[n] * y * (inverse(k, k) - d[k] * d[k]) / 2.0f;
    }
    static constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int n = 7; n < 10; ++n) {
        const int k = kPairs[n - 7][0], l = kPairs[n - 7][1];
        if (tie[n] != 0) dyda[tie[n] - 1] += fac[n] * y * (inverse(k, l) - d[k] * d[l]);
    }
}

// Fits the Gaussian to the cube counts, starting from fit.a and updating it in place. positions
// must hold three values per count. How the loop ended goes to fit.end, and errors are computed
// from a closing step.
void FitDisplacements(const std::vector<float>& positions, const std::vector<float>& counts, const ParameterTies& ties,
                      DisplacementFitControl& control, DisplacementFit& fit)
{
    DisplacementModel model;
    model.ties = &ties;
    model.positions = &positions;
    FitOptions options = DisplacementFitOptions();
    options.onSingular = FitFailure::Flag;
    options.announceFlag = true;
    MarquardtFit marquardt([&model](int& point, float x, std::span<float> a, float& y,
                                    std::span<float> dyda) { model(point, x, a, y, dyda); },
                           options);
    const std::vector<float> weights(counts.size(), 1.0f);
    // The model ignores its x argument and finds the position by point number, so counts merely
    // fills that place.
    const FitData data{counts, counts, weights};
    std::array<int, 10> list{};
    const int mfit = ListParameters(ties, list);
    // The negative lambda starts a new fit; the first step below sets up its state and the initial
    // chisq.
    float lambda = -1.0f, chisq = 0.0f;
    fit.iterations = 0;
    fit.end = DisplacementFitEnd::Converged;
    if (marquardt.Step(data, fit.a, list, mfit, chisq, lambda) != FitStatus::Done) {
        fit.end = DisplacementFitEnd::Singular;
        fit.chisq = chisq;
        return;
    }
    float previous = chisq;
    int rejected = 0;
    while (true) {
        ++fit.iterations;
        if (marquardt.Step(data, fit.a, list, mfit, chisq, lambda) != FitStatus::Done) {
            fit.end = DisplacementFitEnd::Singular;
            break;
        }
        // An unchanged chisq counts as rejected, so a stalled fit runs towards rejectedLimit.
        const bool accepted = chisq < previous;
        rejected = accepted ? 0 : rejected + 1;
        bool goOn;
        // With checkIterations set, the caller decides when to stop and the convergence test is
        // not applied; the two limits still hold.
        if (control.checkIterations) {
            if (control.progress) control.progress(fit.iterations, chisq, fit.a);
            goOn = control.askContinue ? control.askContinue() : true;
            if (!goOn) fit.end = DisplacementFitEnd::Stopped;
        } else {
            // Goes on after a rejected step or a relative gain above 0.0001. From 200 to 199.9 the
            // gain is 0.0005 and it continues; to 199.99 it is 0.00005 and it stops.
            goOn = (1.0f - chisq / previous > 0.0001f || !accepted) && chisq != 0.0f;
        }
        previous = chisq;
        if (!goOn) break;
        if (fit.iterations >= control.iterationLimit) {
            fit.end = DisplacementFitEnd::IterationLimit;
            break;
        }
        if (rejected >= control.rejectedLimit) {
            fit.end = DisplacementFitEnd::RejectedLimit;
            break;
        }
    }
    fit.chisq = chisq;
    float zero = 0.0f;
    // A lambda of zero asks for the covariance at the final parameters. If this step fails, the
    // errors keep their earlier values but fit.end stands.
    if (marquardt.Step(data, fit.a, list, mfit, chisq, zero) != FitStatus::Done) return;
    for (int n = 1; n <= 10; ++n) {
        const float v = marquardt.Covariance(n, n);
        // A negative or NaN variance has no meaningful root, so that error is left as it was.
        if (v >= 0) fit.errors[n - 1] = std::sqrt(v);
    }
}

// Diagonalises a symmetric matrix by plane rotations, leaving eigenvalues in d and eigenvectors in
// the columns of v, unsorted. Only the upper triangle of a is read, and its off-diagonal part is
// destroyed. Returns false if 50 sweeps don't bring that part to exactly zero.
bool Jacobi(Matrix3& a, Vector3& d, Matrix3& v, int& rotations)
{
    constexpr int n = 3;
    v = Matrix3{};
    Vector3 b{}, z{};
    for (int p = 0; p < n; ++p) {
        v(p, p) = 1.0f;
        b[p] = d[p] = a(p, p);
    }
    rotations = 0;
    const auto rotate = [](float& g1, float& h1, float s, float tau) {
        const float g = g1, h = h1;
        g1 = g - s * (h + g * tau);
        h1 = h + s * (g - h * tau);
    };
    for (int sweep = 1; sweep <= 50; ++sweep) {
        float sm = 0;
        for (int p = 0; p < n - 1; ++p)
            for (int q = p + 1; q < n; ++q) sm += std::fabs(a(p, q));
        if (sm == 0.0f) return true;
        // The first three sweeps skip small elements: a sum of 0.9 gives a threshold of 0.02.
        const float threshold = sweep < 4 ? 0.2f * sm / (n * n) : 0.0f;
        for (int p = 0; p < n - 1; ++p)
            for (int q = p + 1; q < n; ++q) {
                const float g = 100.0f * std::fabs(a(p, q));
                // From the fifth sweep on, an element too small to alter either eigenvalue in
                // single precision is simply cleared, which lets the exact zero test succeed.
                if (sweep > 4 && std::fabs(d[p]) + g == std::fabs(d[p]) && std::fabs(d[q]) + g == std::fabs(d[q])) {
                    a(p, q) = 0.0f;
                } else if (std::fabs(a(p, q)) > threshold) {
                    float h = d[q] - d[p];
                    float t;
                    if (std::fabs(h) + g == std::fabs(h)) {
                        // For a very large h the square of theta could overflow, so the limiting
                        // form is used.
                        t = a(p, q) / h;
                    } else {
                        const float theta = 0.5f * h / a(p, q);
                        // This is the smaller root, which keeps the rotation within 45 degrees.
                        // Equal diagonal entries give theta = 0 and t = 1, exactly 45 degrees.
                        t = 1.0f / (std::fabs(theta) + std::sqrt(1.0f + theta * theta));
                        if (theta < 0) t = -t;
                    }
                    const float c = 1.0f / std::sqrt(1.0f + t * t), s = t * c, tau = s / (1.0f + c);
                    h = t * a(p, q);
                    z[p] -= h;
                    z[q] += h;
                    d[p] -= h;
                    d[q] += h;
                    a(p, q) = 0.0f;
                    // The three ranges of j address each affected element by its place in the
                    // upper triangle.
                    for (int j = 0; j < p; ++j) rotate(a(j, p), a(j, q), s, tau);
                    for (int j = p + 1; j < q; ++j) rotate(a(p, j), a(j, q), s, tau);
                    for (int j = q + 1; j < n; ++j) rotate(a(p, j), a(q, j), s, tau);
                    for (int j = 0; j < n; ++j) rotate(v(j, p), v(j, q), s, tau);
                    ++rotations;
                }
            }
        for (int p = 0; p < n; ++p) {
            // Eigenvalues are rebuilt from the changes summed over the sweep, which limits the
            // build-up of rounding errors.
            b[p] += z[p];
            d[p] = b[p];
            z[p] = 0.0f;
        }
    }
    return false;
}

// Orders the eigenvalues from largest to smallest and swaps the columns of v along with them, so
// each vector stays with its value.
void SortEigen(Vector3& d, Matrix3& v)
{
    for (int i = 0; i < 2; ++i) {
        int k = i;
        float p = d[i];
        for (int j = i + 1; j < 3; ++j)
            if (d[j] >= p) {
                k = j;
                p = d[j];
            }
        if (k != i) {
            std::swap(d[i], d[k]);
            for (int j = 0; j < 3; ++j) std::swap(v(j, i), v(j, k));
        }
    }
}

// Lists the distances between averaged sites, grouped into clusters, for each pair of sites. The
// cell is first repeated until the largest requested distance fits within half of it, so that the
// nearest image suffices. Returns false when that would need too many atoms, and the listing is
// then incomplete.
bool ListPairDistances(const SpaceGroup& group, const std::vector<AveragedSite>& sites, const Matrix3& box,
                       const std::vector<float>& largest, float minimumSeparation, PairDistanceListing& listing)
{
    listing = PairDistanceListing{};
    float rmax = 0;
    for (float r : largest) rmax = std::max(rmax, r);
    Matrix3 metric;
    MetricTensor(box, metric);
    std::array<int, 3>& m = listing.enlargement;
    for (int i = 0; i < 3; ++i) {
        const float length = std::sqrt(metric(i, i));
        const double cells = static_cast<double>(rmax) / length;
        // Tested before the conversion to int, and negated so that NaN from a zero axis is refused
        // too.
        if (!(cells < kEnlargedAtomLimit)) return false;
        // An axis length of 5 and a largest distance of 7 give 2 repeats, an enlarged length of
        // 10.
        m[i] = static_cast<int>(cells) + 1;
    }
    const long long cells = static_cast<long long>(m[0]) * m[1] * m[2];
    long long total = 0;
    for (const AveragedSite& s : sites) total += static_cast<long long>(s.site->multiplicity) * cells;
    if (total > kEnlargedAtomLimit) return false;
    // One unit of an enlarged coordinate spans m[i] original units, so the metric must be scaled
    // before it meets the coordinates built below.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) metric(i, j) *= static_cast<float>(m[i] * m[j]);

    struct Atom {
        Vector3 x;
        Matrix3 derivative;
    };
    std::vector<std::vector<Atom>> atoms(sites.size());
    for (std::size_t s = 0; s < sites.size(); ++s) {
        const WyckoffPosition& w = *sites[s].site;
        for (const Equivalent& e : EquivalentPositions(group, w, sites[s].mean, true)) {
            const Matrix3 derivative = Product(e.rotation, w.positionMatrix);
            for (int ia = 0; ia < m[0]; ++ia)
                for (int ib = 0; ib < m[1]; ++ib)
                    for (int ic = 0; ic < m[2]; ++ic) {
                        const std::array<int, 3> i{ia, ib, ic};
                        Atom atom;
                        atom.derivative = derivative;
                        // Fraction 0.25 in the second of two repeats becomes 2 * 1.25 / 2 - 1 =
                        // 0.25 in the enlarged cell.
                        for (int j = 0; j < 3; ++j)
                            atom.x[j] = 2.0f * (e.position[j] + static_cast<float>(i[j])) / static_cast<float>(m[j]) - 1.0f;
                        atoms[s].push_back(atom);
                    }
        }
        listing.atoms.push_back(static_cast<int>(atoms[s].size()));
    }
    const auto dot = [&metric](const Vector3& d, const float* column) {
        float r = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r += d[i] * metric(i, j) * column[j];
        return r;
    };
    // Numbers the site pairs in the order 1-1, 1-2, and so on, then 2-2; the limits in largest
    // must follow the same order.
    std::size_t p = 0;
    for (std::size_t s1 = 0; s1 < sites.size(); ++s1)
        for (std::size_t s2 = s1; s2 < sites.size(); ++s2, ++p) {
            SitePairDistances pair;
            pair.first = static_cast<int>(s1) + 1;
            pair.second = static_cast<int>(s2) + 1;
            // A pair without a limit gets 0, which no squared distance can be below, so its
            // cluster list stays empty.
            const float limit = p < largest.size() ? largest[p] * largest[p] : 0.0f;
            const std::vector<Atom>& a1 = atoms[s1];
            const std::vector<Atom>& a2 = atoms[s2];
            for (std::size_t i = 0; i < a1.size(); ++i)
                for (std::size_t j = s1 == s2 ? i + 1 : 0; j < a2.size(); ++j) {
                    Vector3 d;
                    for (int c = 0; c < 3; ++c) {
                        // Adding 3 keeps t positive, so removing the whole part leaves [0, 1). A
                        // difference of 1.5 gives 2.25, then 0.25, and finally -0.5.
                        const float t = (a1[i].x[c] - a2[j].x[c] + 3.0f) / 2.0f;
                        d[c] = 2.0f * (t - std::trunc(t)) - 1.0f;
                    }
                    const float r2 = MetricSquare(metric, d);
                    // Distances up to 0.1 are left out, which removes atoms that coincide.
                    if (!(r2 > 0.01f) || !(r2 < limit)) continue;
                    const double r = std::sqrt(static_cast<double>(r2));
                    double variance = 0;
                    for (int c = 0; c < 3; ++c) {
                        const double u = sites[s1].spread[c] * dot(d, a1[i].derivative.Column(c));
                        const double w = sites[s2].spread[c] * dot(d, a2[j].derivative.Column(c));
                        variance += u * u + w * w;
                    }
                    variance /= r2;
                    // The first cluster close enough takes the distance, so the grouping depends
                    // on the order in which pairs are met.
                    auto found = std::find_if(pair.clusters.begin(), pair.clusters.end(), [&](const DistanceCluster& k) {
                        return std::fabs(k.distance() - r) < minimumSeparation;
                    });
                    if (found == pair.clusters.end()) {
                        pair.clusters.push_back(DistanceCluster{1, r, variance});
                    } else {
                        ++found->count;
                        found->sum += r;
                        found->variance += variance;
                    }
                }
            // Sorting waits until the pair is complete, because distances that join later can
            // still shift a cluster.
            std::stable_sort(pair.clusters.begin(), pair.clusters.end(),
                             [](const DistanceCluster& x, const DistanceCluster& y) { return x.distance() < y.distance(); });
            listing.pairs.push_back(std::move(pair));
        }
    return true;
}

// Computes factor * b * s * transpose(b), the change of axes for a tensor. The sum is kept in
// double and rounded once per element.
Matrix3 Congruent(const Matrix3& b, const Matrix3& s, float factor)
{
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) sum += static_cast<double>(b(i, k)) * s(k, l) * b(j, l);
            r(i, j) = static_cast<float>(factor * sum);
        }
    return r;
}

Matrix3 BetaMatrix(const Matrix3& s, float divisor)
{
    Matrix3 beta;
    for (int i = 0; i < 9; ++i) beta.values[i] = 2.0f * (kPi * kPi) * s.values[i] / divisor;
    return beta;
}

// Turns shell counts into a density whose sum over shell volumes is 1. With a width of 0.1 the
// first shell has a volume of about 0.00419, so 5 counts out of 100 give about 11.9.
RadialDensity RadialHistogramDensity(const std::vector<float>& radial, float maxDisplacement)
{
    const int nb = static_cast<int>(radial.size());
    const float width = maxDisplacement / static_cast<float>(nb);
    double total = 0;
    for (float h : radial) total += h;
    RadialDensity result;
    result.centres.resize(radial.size());
    result.density.resize(radial.size());
    for (int b = 1; b <= nb; ++b) {
        const double outer = (4.0 / 3.0) * kPi * std::pow(b * width, 3);
        const double inner = (4.0 / 3.0) * kPi * std::pow((b - 1) * width, 3);
        const double h = radial[static_cast<std::size_t>(b - 1)];
        result.centres[b - 1] = (static_cast<float>(b) - 0.5f) * width;
        // An empty histogram gives zero density instead of a division by zero.
        result.density[b - 1] = static_cast<float>(total > 0 ? h / ((outer - inner) * total) : 0.0);
    }
    return result;
}

// Divides the summed squares by the number of images and by 3 to get the mean per axis. With 100
// atoms, 48 images per position and multiplicity 4 there are 1200 images, so a sum of 36 gives
// 0.01. With no image the result is 0.
float EquivalentMeanSquare(double squares, int assigned, int imagesPerPosition, int multiplicity)
{
    const int images = assigned * imagesPerPosition / multiplicity;
    return images >= 1 ? static_cast<float>(squares / images / 3.0) : 0.0f;
}
