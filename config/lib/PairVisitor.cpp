#include "config/PairVisitor.h"

#include "fileio_WIN/Dialogue.h"

#include <string>

namespace pair_search_detail {

void SortByCellInTeam(std::span<const int> cellOf, int cellCount, std::span<int> start, std::span<int> order,
                      std::span<int> placed)
{
#ifdef _OPENMP
    const int team = omp_get_num_threads(), t = omp_get_thread_num();
#else
    const int team = 1, t = 0;
#endif
    const std::size_t items = cellOf.size();
    const int lo = static_cast<int>(static_cast<long long>(cellCount) * t / team);
    const int hi = static_cast<int>(static_cast<long long>(cellCount) * (t + 1) / team);
    const unsigned width = static_cast<unsigned>(hi - lo);
    auto mine = [&](int c) { return static_cast<unsigned>(c - lo) < width; };
    // Counts first, at start[c + 1]; then the first slot of each cell, counted within the range.
    if (t == 0) start[0] = 0;
    for (int c = lo; c < hi; ++c) start[c + 1] = 0;
    for (std::size_t i = 0; i < items; ++i)
        if (mine(cellOf[i])) ++start[cellOf[i] + 1];
    int sum = 0;
    for (int c = lo; c < hi; ++c) {
        const int count = start[c + 1];
        start[c + 1] = sum;
        sum += count;
    }
    placed[t + 1] = sum;
#pragma omp barrier
    int offset = 0;
    for (int k = 1; k <= t; ++k) offset += placed[k];
    for (int c = lo; c < hi; ++c) start[c + 1] += offset;
    // Placing an item moves its cell's entry on by one: it ends as the cell's end, which is
    // the next cell's start.
    for (std::size_t i = 0; i < items; ++i)
        if (mine(cellOf[i])) order[start[cellOf[i] + 1]++] = static_cast<int>(i);
#pragma omp barrier
}

void SortByCell(std::span<const int> cellOf, int cellCount, int threads, Buffer<int>& start, Buffer<int>& order)
{
    start.resize(static_cast<std::size_t>(cellCount) + 1);
    order.resize(cellOf.size());
    std::vector<int> placed(static_cast<std::size_t>(std::max(threads, 1)) + 1, 0);
#pragma omp parallel num_threads(std::max(threads, 1))
    SortByCellInTeam(cellOf, cellCount, start, order, placed);
}

}  // namespace pair_search_detail

namespace {

// An upper-triangular U with U^T U = G: Cartesian coordinates whose plain distances are the
// box distances. False for a metric that is not positive definite.
bool CartesianFactor(const Matrix3& metric, std::array<double, 9>& u)
{
    u.fill(0);
    const auto& g = metric.values;  // symmetric: the storage order does not matter
    const double g00 = g[0], g01 = g[3], g02 = g[6], g11 = g[4], g12 = g[7], g22 = g[8];
    if (!(g00 > 0)) return false;
    u[0] = std::sqrt(g00);
    u[1] = g01 / u[0];
    u[2] = g02 / u[0];
    const double a = g11 - u[1] * u[1];
    if (!(a > 0)) return false;
    u[4] = std::sqrt(a);
    u[5] = (g12 - u[1] * u[2]) / u[4];
    const double b = g22 - u[2] * u[2] - u[5] * u[5];
    if (!(b > 0)) return false;
    u[8] = std::sqrt(b);
    return std::isfinite(u[0] + u[1] + u[2] + u[4] + u[5] + u[8]);
}

// sqrt((G^-1)_kk): how far in reduced coordinate k a unit Cartesian distance reaches.
bool ReducedReach(const Matrix3& metric, std::array<double, 3>& reach)
{
    const auto& m = metric.values;
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], k = m[8];
    const double det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    if (!(det > 0) || !std::isfinite(det)) return false;
    reach = {std::sqrt(std::max((e * k - f * h) / det, 0.0)), std::sqrt(std::max((a * k - c * g) / det, 0.0)),
             std::sqrt(std::max((a * e - b * d) / det, 0.0))};
    return true;
}

}  // namespace

PairSearch::PairSearch(std::span<const float> coordinates, int particleCount, const Matrix3& metric, bool truncated,
                       float cutoff, int threads)
    : atoms_(particleCount), metric_(metric), truncated_(truncated), cutoff_(cutoff)
{
    using pair_search_detail::Wrapped;
    if (atoms_ < 2) {
        // No pairs; a single particle is still offered around points.
        if (atoms_ == 1 && coordinates.size() >= 3) {
            index_ = {0};
            reduced_.assign(coordinates.begin(), coordinates.begin() + 3);
        }
        return;
    }
    if (coordinates.size() < 3 * static_cast<std::size_t>(atoms_))
        ErrorStop("Pair search: " + std::to_string(atoms_) + " particles but only " +
                  std::to_string(coordinates.size()) + " coordinates");
    const int threadCount = Threads(threads);
    const int atoms = atoms_;
    // Pairs beyond the cut-off are left to the caller; a cut-off that is not a positive
    // finite number, a box without a Cartesian factor, or positions far outside the box
    // take the plain loop, whose slots are the particles themselves.
    const double rc = static_cast<double>(cutoff);
    std::array<double, 3> unitReach{};
    const bool measurable =
        rc > 0 && std::isfinite(rc) && CartesianFactor(metric, u_) && ReducedReach(metric, unitReach);
    double reachRadius = 0;
    bool cells = measurable;
    if (measurable) {
        // A bound on the difference between the two ways of measuring a pair: single-precision
        // coordinates of a box of this size (absolute) and of the distance (relative), with a
        // wide safety factor. The cells and the Cartesian filter reach that much farther, so
        // that no pair within the cut-off is lost to rounding.
        const double extent = 2.0 * (std::fabs(u_[0]) + std::fabs(u_[1]) + std::fabs(u_[2]) + std::fabs(u_[4]) +
                                     std::fabs(u_[5]) + std::fabs(u_[8]));
        tolerance_ = static_cast<float>(4e-6 * extent);
        reachRadius = (rc + tolerance_) * (1.0 + 2.0 * relativeTolerance());

        // Cells half a window wide keep the candidates close to the sphere where windows are
        // crowded; in a sparse box (few particles to a window-wide cell) most of them would be
        // empty, and cells a window wide cost less.
        double windowCells = 1;
        for (int k = 0; k < 3; ++k) windowCells *= std::max(1.0, std::floor(2.0 / (reachRadius * unitReach[k])));
        const double cellsPerWindow = atoms_ < 8 * windowCells ? 2.0 : 4.0;

        bool wholeBox = true, separate = !truncated;
        for (int k = 0; k < 3; ++k) {
            const double window = reachRadius * unitReach[k];  // a pair within reach differs by at most this
            const double count = std::floor(cellsPerWindow / window);
            n_[k] = count >= kMaxCellsPerEdge ? kMaxCellsPerEdge : std::max(1, static_cast<int>(count));
            const double cellReach = std::floor(window / (2.0 / n_[k])) + 1;
            reach_[k] = cellReach > kMaxCellsPerEdge ? kMaxCellsPerEdge : static_cast<int>(cellReach);
            if (2 * reach_[k] + 1 < n_[k]) wholeBox = false;
            if (n_[k] >= 4 * reach_[k] + 3) separate = true;  // the two windows of a truncated box cannot meet
        }
        if (wholeBox && !truncated) cells = false;
        // With windows that wrap onto themselves or meet, a cell can be reached through two
        // images; then every pair found is measured exactly, without the Cartesian filter.
        filter_ = separate;
        for (int k = 0; k < 3; ++k)
            if (2 * reach_[k] + 1 > n_[k]) filter_ = false;
        halfShell_ = filter_ && !truncated;
    }

    // In one team of threads: the coordinates checked and the cell of each particle found;
    // then, when every particle can be filed, the particles sorted by cell (original index
    // ascending within a cell) and their coordinates put in that order. Every array is
    // written once.
    const int* n = n_;
    const int cellCount = n[0] * n[1] * n[2];
    auto cellCoordinate = [&](float w, int k) {
        return std::min(static_cast<int>((w + 1.0f) * 0.5f * static_cast<float>(n[k])), n[k] - 1);
    };
    pair_search_detail::Buffer<int> cellOf;
    if (cells) {
        cellOf.resize(atoms_);
        start_.resize(static_cast<std::size_t>(cellCount) + 1);
        index_.resize(atoms_);
        reduced_.resize(3 * static_cast<std::size_t>(atoms_));
        cx_.resize(atoms_);
        cy_.resize(atoms_);
        cz_.resize(atoms_);
    }
    std::vector<int> placed(static_cast<std::size_t>(threadCount) + 1, 0);
    bool inRange = true;
    int firstNotFinite = atoms;  // the lowest particle with a coordinate that is not finite
    const auto& u = u_;
#pragma omp parallel num_threads(threadCount)
    {
#pragma omp for schedule(static) reduction(&& : inRange) reduction(min : firstNotFinite)
        for (int i = 0; i < atoms; ++i) {
            const float* x = &coordinates[3 * static_cast<std::size_t>(i)];
            if (!(std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]))) {
                firstNotFinite = std::min(firstNotFinite, i);
                inRange = false;
                continue;
            }
            if (!(std::fabs(x[0]) <= 2.0f && std::fabs(x[1]) <= 2.0f && std::fabs(x[2]) <= 2.0f)) inRange = false;
            if (cells)
                cellOf[i] = (cellCoordinate(Wrapped(x[0]), 0) * n[1] + cellCoordinate(Wrapped(x[1]), 1)) * n[2] +
                            cellCoordinate(Wrapped(x[2]), 2);
        }
        // The reductions are complete for every thread after the loop's barrier.
        if (cells && inRange) {
            pair_search_detail::SortByCellInTeam(cellOf, cellCount, start_, index_, placed);
#pragma omp for schedule(static)
            for (int slot = 0; slot < atoms; ++slot) {
                const float* x = &coordinates[3 * static_cast<std::size_t>(index_[slot])];
                const double w0 = Wrapped(x[0]), w1 = Wrapped(x[1]), w2 = Wrapped(x[2]);
                for (int k = 0; k < 3; ++k) reduced_[3 * static_cast<std::size_t>(slot) + k] = x[k];
                cx_[slot] = static_cast<float>(u[0] * w0 + u[1] * w1 + u[2] * w2);
                cy_[slot] = static_cast<float>(u[4] * w1 + u[5] * w2);
                cz_[slot] = static_cast<float>(u[8] * w2);
            }
        }
    }
    if (firstNotFinite < atoms)
        ErrorStop("Particle " + std::to_string(firstNotFinite + 1) + " has a coordinate that is not a finite number");
    if (!cells || !inRange) {
        if (!inRange) {  // measured as given, with no cells at all
            u_.fill(0);
            tolerance_ = 0;
            for (int k = 0; k < 3; ++k) n_[k] = 1, reach_[k] = 0;
        }
        start_ = {};
        cx_ = {};
        cy_ = {};
        cz_ = {};
        index_.resize(atoms_);
        for (int i = 0; i < atoms_; ++i) index_[i] = i;
        reduced_.assign(coordinates.begin(), coordinates.begin() + 3 * static_cast<std::size_t>(atoms_));
        filter_ = halfShell_ = false;
        return;
    }
    plain_ = false;
    limit_ = static_cast<float>(reachRadius * reachRadius * 1.000001 + 1e-6);

    if (halfShell_) {
        // Each pair of cells once: a home cell with itself and with half of its window.
        for (int a = -reach_[0]; a <= reach_[0]; ++a)
            for (int b = -reach_[1]; b <= reach_[1]; ++b)
                for (int c = -reach_[2]; c <= reach_[2]; ++c)
                    if (a > 0 || (a == 0 && (b > 0 || (b == 0 && c > 0)))) offsets_.push_back({a, b, c});
    }
}

void PairSearch::AppendWindow(const int centre[3], int image, bool keepExactWidth, std::vector<int>& visited,
                              int stamp, std::vector<CellVisit>& out) const
{
    const int* n = n_;
    const int* reach = reach_;
    const auto& u = u_;
    int count[3], wrapped[3][kMaxCellsPerEdge];
    double shift[3][kMaxCellsPerEdge];
    for (int k = 0; k < 3; ++k) {
        const bool whole = keepExactWidth ? 2 * reach[k] + 1 > n[k] : 2 * reach[k] + 1 >= n[k];
        const int lo = whole ? 0 : centre[k] - reach[k];
        count[k] = whole ? n[k] : 2 * reach[k] + 1;
        for (int m = 0; m < count[k]; ++m) {
            const int q = pair_search_detail::FloorDivide(lo + m, n[k]);
            wrapped[k][m] = lo + m - q * n[k];
            shift[k][m] = 2.0 * q - image;  // reduced shift of the image
        }
    }
    const bool stamped = !visited.empty();
    for (int a = 0; a < count[0]; ++a)
        for (int b = 0; b < count[1]; ++b)
            for (int c = 0; c < count[2]; ++c) {
                const int cell = (wrapped[0][a] * n[1] + wrapped[1][b]) * n[2] + wrapped[2][c];
                if (stamped) {
                    if (visited[cell] == stamp) continue;
                    visited[cell] = stamp;
                }
                const double s0 = shift[0][a], s1 = shift[1][b], s2 = shift[2][c];
                out.push_back({cell, static_cast<float>(u[0] * s0 + u[1] * s1 + u[2] * s2),
                               static_cast<float>(u[4] * s1 + u[5] * s2), static_cast<float>(u[8] * s2)});
            }
}
