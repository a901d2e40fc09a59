/*
 * Builds pair distance histograms restricted to a sphere, a tube or a slab around a direction, and
 * turns them into distribution functions, their spread, running coordination numbers and weights.
 * CountCutPairs finds candidate pairs with a spatial search, CountCutPairsPlain goes through every
 * pair, and both pass them to the same CutKernel. Symmetry operations can move a pair to another
 * length, so SearchReach widens the search accordingly. Counts lie in one flat array, one column
 * of binCount bins per pair of used types; the later functions take sums in that layout.
 */
#include "UsefulAnalyzeCfg/CutPairs.h"

#include "UsefulAnalyzeCfg/PairHistogram.h"
#include "config/ConfigurationSeries.h"
#include "config/PairVisitor.h"
#include "fileio_WIN/Dialogue.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The constant the analysis programs have always used for pi.
constexpr float kPi = 3.1415925f;

// One pair, measured and binned as the plain loop does it; the fast count calls the very
// same code, so the two agree bin for bin.
struct CutKernel {
    Matrix3 metric;
    bool truncated = false;
    CutShape shape = CutShape::Sphere;
    float bound = 0;
    std::array<float, 3> n{};
    float dr = 0;
    int bins = 0;
    const Matrix3* operations = nullptr;
    int operationCount = 0;

    explicit CutKernel(const CutPairSetup& s)
        : metric(s.metric), truncated(s.truncated), shape(s.shape), bound(s.bound), n(s.direction), dr(s.dr),
          bins(s.binCount), operations(s.operations.data()), operationCount(static_cast<int>(s.operations.size()))
    {
    }

    // The separation x_i - x_j, brought to its minimum image, once or under every operation.
    void Add(const float* xi, const float* xj, std::int64_t* column) const
    {
        std::array<float, 3> d{xi[0] - xj[0], xi[1] - xj[1], xi[2] - xj[2]};
        // Folding comes before the operations and is not repeated after them; each operation then
        // gives one count at most, so a pair can add up to operationCount counts.
        FoldDifference(d, truncated);
        if (operationCount == 0) {
            Take(d, column);
            return;
        }
        for (int o = 0; o < operationCount; ++o) {
            const Matrix3& r = operations[o];
            std::array<float, 3> e;
            for (int i = 0; i < 3; ++i) e[i] = r(i, 0) * d[0] + r(i, 1) * d[1] + r(i, 2) * d[2];
            Take(e, column);
        }
    }

    void Take(const std::array<float, 3>& d, std::int64_t* column) const
    {
        const float r2 = MetricSquare(metric, d);
        // Bins count from 1, and the range test has to precede the write to column[bin - 1].
        const int bin = DistanceBin(std::sqrt(r2), dr);
        if (bin < 1 || bin > bins) return;
        if (shape != CutShape::Sphere) {
            float t = 0;  // the component along the direction
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) t += d[i] * metric(i, j) * n[j];
            // For a direction of unit length under the metric, r2 - t * t is the squared distance
            // from the axis, so a tube's bound is a squared radius while a slab's is a plain
            // half-thickness. A separation of length 5 with t = 4 lies 3 off the axis: a tube
            // needs a bound of at least 9, a slab at least 4.
            const bool inside = shape == CutShape::Tube ? r2 - t * t <= bound : std::fabs(t) <= bound;
            if (!inside) return;
        }
        ++column[bin - 1];
    }
};

// The position in the used list (from 0) of each type, -1 for a type not used. A used type
// outside the configuration's types, or one given twice, stops the program.
std::vector<int> UsedPositions(const CutPairSetup& s)
{
    const int typeCount = static_cast<int>(s.ends.size());
    std::vector<int> position(static_cast<std::size_t>(typeCount), -1);
    for (std::size_t a = 0; a < s.used.size(); ++a) {
        const int t = s.used[a];
        if (t < 1 || t > typeCount)
            ErrorStop("Type " + std::to_string(t) + " is not a type of the configuration (it has " +
                      std::to_string(typeCount) + ")");
        if (position[t - 1] >= 0) ErrorStop("Type " + std::to_string(t) + " is given twice");
        position[t - 1] = static_cast<int>(a);
    }
    return position;
}

// The ends are running totals: with ends {2, 5}, type 2 starts at index 2 and covers 2 to 4.
int TypeStart(const std::vector<int>& ends, int type) { return type == 1 ? 0 : ends[type - 2]; }

// Upper-triangular U with U^T U = G, in double; false when G is not positive definite.
bool Cholesky(const Matrix3& g, double u[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) u[i][j] = 0;
    const double g00 = g(0, 0), g01 = g(0, 1), g02 = g(0, 2), g11 = g(1, 1), g12 = g(1, 2), g22 = g(2, 2);
    // The pivots are tested in this negated form so that NaN fails as well, before a root or a
    // division uses it.
    if (!(g00 > 0)) return false;
    u[0][0] = std::sqrt(g00);
    u[0][1] = g01 / u[0][0];
    u[0][2] = g02 / u[0][0];
    const double a = g11 - u[0][1] * u[0][1];
    if (!(a > 0)) return false;
    u[1][1] = std::sqrt(a);
    u[1][2] = (g12 - u[0][1] * u[0][2]) / u[1][1];
    const double b = g22 - u[0][2] * u[0][2] - u[1][2] * u[1][2];
    if (!(b > 0)) return false;
    u[2][2] = std::sqrt(b);
    return true;
}

// Inverse by cofactors in double; false for a singular or non-finite matrix.
bool Inverse(const double m[3][3], double inverse[3][3])
{
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1], c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2],
                 c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    if (det == 0 || !std::isfinite(det)) return false;
    // Cofactors of a row go into the column of the same number, the transposition that the inverse
    // requires.
    inverse[0][0] = c00 / det;
    inverse[1][0] = c01 / det;
    inverse[2][0] = c02 / det;
    inverse[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    inverse[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    inverse[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    inverse[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    inverse[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    inverse[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return true;
}

// The result is written while the factors are still being read, so c must be a different array
// from a and b.
void Multiply(const double a[3][3], const double b[3][3], double c[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

}  // namespace

// Largest separation a pair may have before the operations and still come within reach after one
// of them. Without operations it is reach itself; infinity means that no limit could be found and
// all pairs have to be searched.
double SearchReach(double reach, const Matrix3& metric, const std::vector<Matrix3>& operations)
{
    if (operations.empty()) return reach;
    constexpr double kUnbounded = std::numeric_limits<double>::infinity();
    double u[3][3], uInverse[3][3];
    if (!Cholesky(metric, u) || !Inverse(u, uInverse)) return kUnbounded;
    double largest = 0;
    for (const Matrix3& op : operations) {
        double r[3][3], rInverse[3][3], t[3][3], b[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] = op(i, j);
        if (!Inverse(r, rInverse)) return kUnbounded;
        // In Cartesian terms d = B d' with B = U R^-1 U^-1; |B| is bounded by the largest
        // eigenvalue of B^T B, itself bounded by the Gershgorin discs.
        Multiply(u, rInverse, t);
        Multiply(t, uInverse, b);
        for (int i = 0; i < 3; ++i) {
            double disc = 0;
            for (int j = 0; j < 3; ++j) {
                const double m = b[0][i] * b[0][j] + b[1][i] * b[1][j] + b[2][i] * b[2][j];
                // An operation that keeps lengths makes B^T B the identity, so each disc gives 1
                // and only the margin is added. If B^T B has the diagonal 4, 1, 1 and zeros
                // elsewhere, the largest disc is 4 and the reach doubles.
                disc += i == j ? m : std::fabs(m);
            }
            largest = std::max(largest, disc);
        }
    }
    if (!std::isfinite(largest)) return kUnbounded;
    // The margin covers the single-precision rounding of R d.
    return reach * std::sqrt(largest) * (1.0 + 1e-4) + 1e-6;
}

void CountCutPairsPlain(std::span<const float> xyz, const CutPairSetup& s, std::vector<std::int64_t>& counts)
{
    const int nu = static_cast<int>(s.used.size());
    counts.assign(static_cast<std::size_t>(s.partialCount()) * s.binCount, 0);
    if (s.binCount < 1) return;
    // Called for its checks alone; the positions are not needed here, since the loops already run
    // over the used list.
    UsedPositions(s);
    const CutKernel kernel(s);
    for (int a = 0; a < nu; ++a)
        for (int c = a; c < nu; ++c) {
            std::int64_t* column = counts.data() + static_cast<std::size_t>(PartialIndex(a + 1, c + 1, nu) - 1) * s.binCount;
            const int ta = s.used[a], tc = s.used[c];
            for (int i = TypeStart(s.ends, ta); i < s.ends[ta - 1]; ++i)
                for (int j = TypeStart(s.ends, tc); j < s.ends[tc - 1]; ++j) {
                    // Within one type each pair is taken once and no particle is paired with
                    // itself. Different positions hold different types, as duplicates were
                    // refused, so nothing is counted twice there.
                    if (a == c && j <= i) continue;
                    kernel.Add(&xyz[3 * static_cast<std::size_t>(i)], &xyz[3 * static_cast<std::size_t>(j)], column);
                }
        }
}

void CountCutPairs(std::span<const float> xyz, const CutPairSetup& s, std::vector<std::int64_t>& counts, int threads)
{
    const int nu = static_cast<int>(s.used.size());
    const std::size_t size = static_cast<std::size_t>(s.partialCount()) * s.binCount;
    counts.assign(size, 0);
    if (s.binCount < 1) return;
    const std::vector<int> typePosition = UsedPositions(s);

    // Only the particles of the used types take part, in their own order (which keeps the
    // order of a pair of one type).
    std::vector<float> kept;
    std::vector<int> keptPosition;
    for (int t = 1; t <= static_cast<int>(s.ends.size()); ++t) {
        if (typePosition[t - 1] < 0) continue;
        for (int i = TypeStart(s.ends, t); i < s.ends[t - 1]; ++i) {
            kept.insert(kept.end(), &xyz[3 * static_cast<std::size_t>(i)], &xyz[3 * static_cast<std::size_t>(i)] + 3);
            keptPosition.push_back(typePosition[t - 1]);
        }
    }
    const int particles = static_cast<int>(keptPosition.size());
    // The counts are already zero, which is the right answer when there is no pair.
    if (particles < 2) return;

    // Separations beyond this fall in no bin under any operation; the margin covers
    // single-precision rounding.
    const double reach = (s.binCount + 0.5) * static_cast<double>(s.dr) * 1.001 + 1e-6;
    const double searchReach = SearchReach(reach, s.metric, s.operations);
    // A double too large for a float must not be converted, so very large reaches and infinity
    // both become the float infinity.
    const float cutoff = searchReach < 1e30 ? static_cast<float>(searchReach) : std::numeric_limits<float>::infinity();
    const PairSearch search(kept, particles, s.metric, s.truncated, cutoff);
    // The search stores particles in its own slot order, so their positions in the used list are
    // rearranged to match.
    const std::vector<int> slotPosition = search.BySlot<int>(keptPosition);
    std::vector<std::size_t> partialStart(static_cast<std::size_t>(nu) * nu);
    for (int a = 0; a < nu; ++a)
        for (int c = a; c < nu; ++c)
            partialStart[a * nu + c] = static_cast<std::size_t>(PartialIndex(a + 1, c + 1, nu) - 1) * s.binCount;

    const CutKernel kernel(s);
    const int* position = slotPosition.data();
    const std::size_t* start = partialStart.data();
    const auto perThread = search.VisitCandidates(
        std::vector<std::int64_t>(size, 0),
        [=, &kernel](std::vector<std::int64_t>& local, const PairCandidate& pair) {
            const int pa = position[pair.slotA], pb = position[pair.slotB];
            // x_i - x_j with i of the earlier used type, or the earlier particle of one type.
            const bool aFirst = pa < pb || (pa == pb && pair.index[pair.slotA] < pair.index[pair.slotB]);
            // Length and |t| do not depend on the sign of the separation, but the fixed order
            // gives the kernel the same floating-point input as the plain loop and so the same
            // rounding at a bin edge.
            const int si = aFirst ? pair.slotA : pair.slotB, sj = aFirst ? pair.slotB : pair.slotA;
            kernel.Add(pair.reduced + 3 * static_cast<std::size_t>(si), pair.reduced + 3 * static_cast<std::size_t>(sj),
                       local.data() + start[std::min(pa, pb) * nu + std::max(pa, pb)]);
        },
        threads);
    // Integer counts per thread, added in thread order.
    for (const auto& local : perThread)
        for (std::size_t k = 0; k < size; ++k) counts[k] += local[k];
}

// Smears the histogram in place with a Gaussian whose variance is meanSquareSum. The counts are
// first divided by r^2, so that density and not the growing shell volume is spread, and multiplied
// by r^2 again afterwards.
void BroadenHistogram(std::span<double> column, float dr, float meanSquareSum)
{
    // Without displacement there is nothing to spread (and 0/0 to avoid).
    if (!(meanSquareSum > 0) || column.empty()) return;
    const int n = static_cast<int>(column.size());
    const double s2 = meanSquareSum, width = dr;
    // The Gaussian is cut at five standard deviations: a variance of 0.04 and bins of 0.1 give 5 *
    // 0.2 / 0.1 = 10 bins to each side.
    const double reach = 5.0 * std::sqrt(s2) / width;
    // Terms beyond the histogram add nothing, so the reach never needs more than n bins.
    const int m = reach >= n ? n : static_cast<int>(reach);
    std::vector<double> w(static_cast<std::size_t>(m) + 1);
    for (int k = 0; k <= m; ++k) {
        const double x = k * width;
        w[k] = std::exp(-x * x / (2.0 * s2)) * width / std::sqrt(6.283185 * s2);
    }
    // A separate copy is needed because column is overwritten while later bins still need the old
    // values of earlier ones.
    std::vector<double> weighted(static_cast<std::size_t>(n));
    for (int b = 1; b <= n; ++b) {
        const double r = b * width;
        weighted[b - 1] = column[b - 1] / (r * r);
    }
    for (int b = 1; b <= n; ++b) {
        double sum = 0;
        // The window is clipped at both ends and not renormalised, so what spreads past the
        // histogram is lost.
        for (int bb = std::max(1, b - m); bb <= std::min(n, b + m); ++bb) sum += w[std::abs(bb - b)] * weighted[bb - 1];
        const double r = b * width;
        column[b - 1] = r * r * sum;
    }
}

std::vector<float> CutPairWeights(const std::vector<int>& counts)
{
    const int nu = static_cast<int>(counts.size());
    std::vector<float> w(static_cast<std::size_t>(PartialCount(nu)), 0.0f);
    for (int a = 1; a <= nu; ++a)
        for (int c = a; c <= nu; ++c) {
            const float na = static_cast<float>(counts[a - 1]), nc = static_cast<float>(counts[c - 1]);
            // A type without particles keeps weight 0, which makes its columns 0 instead of
            // dividing by zero.
            if (na == 0 || nc == 0) continue;
            // A like pair is counted once, giving about na^2 / 2 pairs against na * nc for unlike
            // types; the 2 makes up for this, since NormalisationFactor is made for like pairs.
            // With 100 and 50 particles the unlike weight is 1 / 10000.
            w[PartialIndex(a, c, nu) - 1] = a == c ? 1.0f / (na * nc) : 1.0f / (2.0f * na * nc);
        }
    return w;
}

namespace {
float NormalisationFactor(float dr, float volume, int configurations, int operations)
{
    // Bin b lies at r = b * dr, so the shell volume 4 pi r^2 dr contributes dr^3 here and b^2 in
    // the callers; half of the 4 pi comes from counting each like pair once.
    float f = volume / (dr * dr * dr * 2.0f * kPi * static_cast<float>(configurations));
    // Each pair was counted under every operation, so the average is taken; 0 means that no
    // operations were used.
    if (operations > 0) f /= static_cast<float>(operations);
    return f;
}
}  // namespace

PartialTable CutPairDistribution(const std::vector<double>& sums, int binCount, float dr, float volume,
                                 int configurations, int operations, const std::vector<int>& counts)
{
    const std::vector<float> w = CutPairWeights(counts);
    const float f = NormalisationFactor(dr, volume, configurations, operations);
    PartialTable g(w.size(), std::vector<float>(static_cast<std::size_t>(binCount)));
    for (std::size_t p = 0; p < w.size(); ++p)
        for (int bin = 1; bin <= binCount; ++bin) {
            const float count = static_cast<float>(sums[p * binCount + (bin - 1)]);
            // bin^2 in single precision: exact up to 4096 bins, no integer overflow beyond.
            g[p][bin - 1] = (f / (static_cast<float>(bin) * static_cast<float>(bin))) * count * w[p];
        }
    return g;
}

PartialTable CutPairSpread(const std::vector<double>& sums, const std::vector<double>& squares, int binCount,
                           float dr, float volume, int configurations, int operations, const std::vector<int>& counts)
{
    const std::vector<float> w = CutPairWeights(counts);
    const float f = NormalisationFactor(dr, volume, configurations, operations);
    const double k = configurations;
    PartialTable e(w.size(), std::vector<float>(static_cast<std::size_t>(binCount)));
    for (std::size_t p = 0; p < w.size(); ++p)
        for (int bin = 1; bin <= binCount; ++bin) {
            // (f w / b^2)^2 S2 K - g^2 with g = (f w / b^2) S, taken as one difference of the
            // sums so that a set of equal configurations gives 0, not rounding noise.
            const std::size_t at = p * binCount + (bin - 1);
            const double scale = static_cast<double>(f) * w[p] / (static_cast<double>(bin) * bin);
            // The factor f already contains 1 / K, so this is the standard deviation over the
            // configurations: counts 3 and 5 give sqrt(34 * 2 - 64) = 2, and half of it is 1. The
            // absolute value catches a small negative difference from rounding.
            e[p][bin - 1] = static_cast<float>(scale * std::sqrt(std::fabs(squares[at] * k - sums[at] * sums[at])));
        }
    return e;
}

PartialTable RunningCoordination(const std::vector<double>& sums, int binCount, int configurations,
                                 const std::vector<int>& counts)
{
    const int nu = static_cast<int>(counts.size());
    // Unlike the partials, this table has an entry for each ordered pair, as the number of b
    // around a differs from that of a around b.
    PartialTable c(static_cast<std::size_t>(nu) * nu, std::vector<float>(static_cast<std::size_t>(binCount), 0.0f));
    for (int a = 0; a < nu; ++a)
        for (int b = 0; b < nu; ++b) {
            if (counts[a] == 0) continue;
            const int p = PartialIndex(std::min(a, b) + 1, std::max(a, b) + 1, nu);
            // A like pair gives both of its particles a neighbour: 300 pairs among 100 particles
            // mean 6 neighbours each. For 300 unlike pairs between 100 and 50 particles it is 3
            // around the first type and 6 around the second.
            const double q = a == b ? 2.0 : 1.0;
            double running = 0;
            for (int bin = 0; bin < binCount; ++bin) {
                running += sums[static_cast<std::size_t>(p - 1) * binCount + bin];
                c[a * nu + b][bin] = static_cast<float>(running * q / configurations / counts[a]);
            }
        }
    return c;
}

int OccupiedParticleCount(const std::vector<int>& counts, const std::vector<float>& occupations)
{
    int total = 0;
    for (std::size_t a = 0; a < counts.size(); ++a) {
        const float sum = static_cast<float>(total) + static_cast<float>(counts[a]) * occupations[a];
        // The limit is the largest float below 2^31, so the conversion to int below cannot
        // overflow; NaN is refused too.
        if (!(sum < 2147483520.0f))
            ErrorStop("The occupation numbers give too many particles for the density (" + std::to_string(sum) + ")");
        // The fraction is dropped after every type, not at the end: two types of 3 particles with
        // occupation 0.5 give 1, then 2.5 cut to 2, not 3.
        total = static_cast<int>(sum);
    }
    return total;
}

std::vector<float> OccupiedNeutronWeights(const std::vector<int>& counts, const std::vector<float>& occupations,
                                          int particles, const std::vector<float>& lengths)
{
    const int nu = static_cast<int>(counts.size());
    std::vector<float> cb(static_cast<std::size_t>(nu));
    for (int a = 0; a < nu; ++a)
        cb[a] = static_cast<float>(counts[a]) * occupations[a] / static_cast<float>(particles) * lengths[a];
    std::vector<float> weights(static_cast<std::size_t>(PartialCount(nu)));
    for (int a = 1; a <= nu; ++a)
        for (int c = a; c <= nu; ++c)
            weights[PartialIndex(a, c, nu) - 1] = a == c ? cb[a - 1] * cb[a - 1] : 2.0f * cb[a - 1] * cb[c - 1];
    return weights;
}
