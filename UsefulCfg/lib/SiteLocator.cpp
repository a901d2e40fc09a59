/*
 * Folds a configuration of many cells into one cell and matches its atoms to the positions of a
 * crystal site. Either folding function rewrites both coordinates and box; CellMatrix supplies the
 * matrix for the general one. EquivalentPositions lists the places of a site in the same -1 to 1
 * coordinates, and LocateAtoms assigns atoms to them and refines the places. For a shell that is
 * not a sphere, its axis must have unit length, as TubeAxis makes it.
 */
#include "UsefulCfg/SiteLocator.h"

#include <cmath>

namespace {

// a modulo p, taken toward minus infinity, so the result lies in [0, p) for any a.
double Modulo(double a, double p) { return a - std::floor(a / p) * p; }

}  // namespace

void FoldToUnitCell(std::span<float> coordinates, Matrix3& box, const std::array<int, 3>& cells)
{
    // The shift by 1 makes the box start at 0 before scaling. With 4 cells, -0.25 becomes 0.75 * 4
    // = 3, which wraps to 1 and ends as 0.
    for (std::size_t i = 0; i + 2 < coordinates.size(); i += 3)
        for (int k = 0; k < 3; ++k)
            coordinates[i + k] = static_cast<float>(Modulo((coordinates[i + k] + 1.0) * cells[k], 2.0) - 1.0);
    // The columns of the box are its edges, so each is divided by its own number of cells.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) box(i, k) /= static_cast<float>(cells[k]);
}

// Scales column j by cells[j], so the matrix acts on fractions of the whole box. A diagonal of 1
// with divisor 2 and 4 cells gives 2, two new cells along that edge. The divisor must not be 0.
Matrix3 CellMatrix(const Matrix3& a, float divisor, const std::array<int, 3>& cells)
{
    Matrix3 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m(i, j) = static_cast<float>(cells[j]) * a(i, j) / divisor;
    return m;
}

bool FoldToMatrixCell(std::span<float> coordinates, Matrix3& box, const Matrix3& m, const std::array<float, 3>& origin)
{
    Matrix3 inverse;
    float determinant = 0;
    InvertMatrix3(m, inverse, determinant);
    // Written as a negation so that a NaN determinant fails too. Coordinates and box are still
    // untouched here.
    if (!(std::fabs(determinant) > 1e-6f) || !std::isfinite(determinant)) return false;
    for (std::size_t n = 0; n + 2 < coordinates.size(); n += 3) {
        double s[3], u[3];
        for (int k = 0; k < 3; ++k) s[k] = (coordinates[n + k] + 1.0) * 0.5;
        for (int i = 0; i < 3; ++i) u[i] = m(i, 0) * s[0] + m(i, 1) * s[1] + m(i, 2) * s[2];
        // Adding 10 does not change the remainder. For u = 2.75 and origin 0.5, 12.25 leaves 0.25,
        // which is stored as -0.5.
        for (int i = 0; i < 3; ++i)
            coordinates[n + i] = static_cast<float>(2.0 * Modulo(u[i] - origin[i] + 10.0, 1.0) - 1.0);
    }
    Matrix3 folded;
    // Since fractions were multiplied by m, the box is multiplied by its inverse, which keeps real
    // distances.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            folded(i, j) = box(i, 0) * inverse(0, j) + box(i, 1) * inverse(1, j) + box(i, 2) * inverse(2, j);
    box = folded;
    return true;
}

// The site and the operation codes count from 1. Each operation is combined with each centring
// vector, so without any vector the list is empty, and coinciding positions are not merged.
std::vector<std::array<float, 3>> EquivalentPositions(const SpaceGroup& group, int site,
                                                      const std::array<float, 3>& first)
{
    std::vector<std::array<float, 3>> positions;
    const WyckoffPosition& w = group.wyckoffPositions[site - 1];
    for (int code : w.operationCodes) {
        const Matrix3& r = group.operationMatrices[code - 1];
        const std::array<float, 3>& t = group.operationTranslations[code - 1];
        for (const std::array<float, 3>& c : group.centringVectors) {
            std::array<float, 3> p{};
            for (int i = 0; i < 3; ++i) {
                const double v = r(i, 0) * first[0] + r(i, 1) * first[1] + r(i, 2) * first[2] + t[i] + c[i];
                p[i] = static_cast<float>(2.0 * Modulo(v + 1.0, 1.0) - 1.0);
            }
            positions.push_back(p);
        }
    }
    return positions;
}

// A direction has no origin, so only the matrix is applied. On false, axis has already been
// overwritten with the unscaled vector.
bool TubeAxis(const std::array<float, 3>& direction, const Matrix3& toCell, const Matrix3& metric,
              std::array<float, 3>& axis)
{
    for (int i = 0; i < 3; ++i)
        axis[i] = toCell(i, 0) * direction[0] + toCell(i, 1) * direction[1] + toCell(i, 2) * direction[2];
    const float length2 = MetricSquare(metric, axis);
    if (!(length2 > 0.0f) || !std::isfinite(length2)) return false;
    const float scale = 1.0f / std::sqrt(length2);
    for (float& a : axis) a *= scale;
    return true;
}

// The atoms first to last are numbered from 1, both included. An atom outside every shell is left
// out of found and of the sums.
SiteResult LocateAtoms(std::span<const float> coordinates, int first, int last, const Matrix3& metric,
                       const SiteShell& shell, const std::vector<std::array<float, 3>>& positions)
{
    SiteResult result;
    const int count = static_cast<int>(positions.size());
    result.places = positions;
    result.counts.assign(count, 0);
    result.sums.assign(count, {0.0, 0.0, 0.0});
    if (shell.kind == SiteShell::Kind::None) return result;
    const float dmax2 = shell.maxDisplacement * shell.maxDisplacement;
    const float tmax2 = shell.maxAcross * shell.maxAcross;
    for (int atom = first; atom <= last; ++atom) {
        const float* x = &coordinates[3 * static_cast<std::size_t>(atom - 1)];
        int best = -1;
        float bestR2 = 0;
        std::array<float, 3> bestD{};
        for (int k = 0; k < count; ++k) {
            std::array<float, 3> d{};
            // Picks the nearest image along each axis, in [-1, 1): 0.9 against -0.9 gives 4.8,
            // which wraps to 0.8 and becomes -0.2.
            for (int i = 0; i < 3; ++i) d[i] = static_cast<float>(Modulo(x[i] - positions[k][i] + 3.0, 2.0) - 1.0);
            const float r2 = MetricSquare(metric, d);
            bool candidate = false;
            if (shell.kind == SiteShell::Kind::Sphere) {
                candidate = r2 < dmax2;
            } else {
                // Projection on the unit axis. The rest follows from Pythagoras: with r2 = 25 and
                // along = 3, the squared distance across is 16.
                float along = 0;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) along += d[i] * metric(i, j) * shell.axis[j];
                along = std::fabs(along);
                candidate = along < shell.maxAlong && r2 - along * along < tmax2;
            }
            // An atom counts for its nearest candidate alone; on a tie the earlier position keeps
            // it.
            if (candidate && (best < 0 || r2 < bestR2)) {
                best = k;
                bestR2 = r2;
                bestD = d;
            }
        }
        if (best < 0) continue;
        for (int i = 0; i < 3; ++i) result.sums[best][i] += bestD[i];
        ++result.counts[best];
        result.found.emplace_back(atom, best + 1);
    }
    if (result.found.empty()) return result;
    // Each position moves by its mean displacement less the mean over the positions with
    // atoms, so a shift of the whole configuration does not move the places.
    std::array<double, 3> overall{};
    int occupied = 0;
    std::vector<std::array<double, 3>> means(count, {0.0, 0.0, 0.0});
    for (int k = 0; k < count; ++k) {
        if (result.counts[k] == 0) continue;
        ++occupied;
        for (int i = 0; i < 3; ++i) {
            means[k][i] = result.sums[k][i] / result.counts[k];
            overall[i] += means[k][i];
        }
    }
    // At least one position is occupied here, because an empty found has already returned.
    for (double& o : overall) o /= occupied;
    // With two occupied positions of mean displacement 0.02 and 0.04, the overall mean is 0.03 and
    // the places move by -0.01 and +0.01. A single occupied position stays where it is.
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < 3; ++i)
            result.places[k][i] =
                static_cast<float>(Modulo(positions[k][i] + means[k][i] - overall[i] + 3.0, 2.0) - 1.0);
    return result;
}
