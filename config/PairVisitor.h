#pragma once
// Every pair of particles within a cut-off, found through a cell list on all cores.
//
// Particles are given by reduced coordinates (three per particle, in [-1, 1) as the
// configuration files hold them) in a box given by its metric tensor, with the minimum-image
// rule of config/Box.h, truncated octahedra included. Each pair is visited once, as (i, j)
// with i > j, and its distance is the single-precision value of PairDistance(x_i, x_j): the
// very number a plain loop over all pairs computes.
//
// The visit function receives the accumulator of its thread. The accumulators come back in
// thread order; a caller that adds them in that order and keeps exact (integer) sums gets the
// same result on any number of threads. The visit function is a template argument so that it
// is inlined into the loops.
//
//     PairSearch search(coordinates, atoms, metric, truncated, cutoff);
//     auto perThread = search.VisitPairs(std::vector<int>(atoms, 0),
//                                        [](std::vector<int>& n, int i, int j, float r) { ++n[i]; ++n[j]; });
#include "config/Threads.h"
#include "config/Box.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>
#ifdef _OPENMP
#include <omp.h>
#endif

// The minimum-image distance of two particles given by reduced coordinates: first minus
// second, by the box's rule.
inline float PairDistance(const float* first, const float* second, const Matrix3& metric, bool truncated)
{
    return std::sqrt(MinimumImageSquare(metric, truncated, second, first));
}

namespace pair_search_detail {
// Leaves the elements of a resized vector unwritten: the search's large arrays are written
// once, by the threads that fill them, instead of being cleared first on one thread.
template <class T>
struct UnclearedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnclearedAllocator<U>;
    };
    UnclearedAllocator() = default;
    template <class U>
    UnclearedAllocator(const UnclearedAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T>
using Buffer = std::vector<T, UnclearedAllocator<T>>;

// Items sorted by cell: the items of cell c are order[start[c]] .. order[start[c + 1] - 1],
// in increasing item number, whatever the number of threads (each thread takes a range of
// cells and places its items in item order). `start` gets cellCount + 1 entries.
void SortByCell(std::span<const int> cellOf, int cellCount, int threads, Buffer<int>& start, Buffer<int>& order);
// The same, called by every thread of a team: `start` holds cellCount + 1 entries, `order` one
// per item, `placed` one more than the team's threads.
void SortByCellInTeam(std::span<const int> cellOf, int cellCount, std::span<int> start, std::span<int> order,
                      std::span<int> placed);
}  // namespace pair_search_detail

// A pair offered by the search, given by the two slots of its particles in the search's
// own order (PairSearch::BySlot puts per-particle data in that order). `square` is the
// squared Cartesian distance of the two wrapped positions, close to the exact one:
// |sqrt(square) - Distance()| is at most PairSearch::tolerance() +
// PairSearch::relativeTolerance() * sqrt(square). It is the exact squared minimum-image
// distance when `exact` is set.
struct PairCandidate {
    int slotA = 0, slotB = 0;
    float square = 0;
    bool exact = false;
    const int* index = nullptr;      // particle of each slot
    const float* reduced = nullptr;  // coordinates of each slot
    const Matrix3* metric = nullptr;
    bool truncated = false;

    int i() const { return std::max(index[slotA], index[slotB]); }
    int j() const { return std::min(index[slotA], index[slotB]); }
    // The exact distance, measured from the higher particle number as the plain loop does.
    float Distance() const
    {
        const bool aFirst = index[slotA] > index[slotB];
        return PairDistance(Position(aFirst ? slotA : slotB), Position(aFirst ? slotB : slotA), *metric, truncated);
    }
    // The minimum-image difference x_i - x_j in reduced coordinates.
    std::array<float, 3> Difference() const
    {
        const float* xi = Position(index[slotA] > index[slotB] ? slotA : slotB);
        const float* xj = Position(index[slotA] > index[slotB] ? slotB : slotA);
        std::array<float, 3> d{xi[0] - xj[0], xi[1] - xj[1], xi[2] - xj[2]};
        FoldDifference(d, truncated);
        return d;
    }

private:
    const float* Position(int slot) const { return reduced + 3 * static_cast<std::size_t>(slot); }
};

class PairSearch {
public:
    // Coordinates that are not finite end the program with a message; coordinates beyond
    // [-2, 2] are measured by the plain loop over all pairs (the cells of such positions
    // cannot be found by reducing them the way the minimum-image rule reduces differences).
    // The cells are filled on `threads` threads (0: all cores), always in the same order.
    PairSearch(std::span<const float> coordinates, int particleCount, const Matrix3& metric, bool truncated,
               float cutoff, int threads = 0);

    // Thread count for a request (0: all cores).
    static int Threads(int requested);

    // A bound on |sqrt(candidate.square) - candidate.Distance()|: tolerance() +
    // relativeTolerance() * sqrt(square).
    float tolerance() const { return tolerance_; }
    static constexpr float relativeTolerance() { return 1e-5f; }

    // Per-particle data in the order of the slots of the candidates.
    template <class T>
    std::vector<T> BySlot(std::span<const T> perParticle) const
    {
        std::vector<T> bySlot(index_.size());
        for (std::size_t slot = 0; slot < index_.size(); ++slot) bySlot[slot] = perParticle[index_[slot]];
        return bySlot;
    }

    // Every pair whose exact distance is at most the cut-off is offered (and some beyond it):
    // visit(Local&, const PairCandidate&).
    template <class Local, class Visit>
    std::vector<Local> VisitCandidates(const Local& initial, Visit visit, int threads = 0) const;

    // The particles around given points (reduced coordinates, three per point, finite): for
    // each point, visit(Local&, int point, int particle, const float* position) for every
    // particle that may lie within the cut-off of it (every one that does, and some beyond it;
    // the caller measures; `position` is the search's copy of the particle's coordinates, kept
    // in cell order), then done(Local&, int point). Points are taken cell by cell, each by one thread with all
    // its particles, so per-point results need no merging.
    template <class Local, class Visit, class Done>
    std::vector<Local> VisitAround(std::span<const float> points, int pointCount, const Local& initial, Visit visit,
                                   Done done, int threads = 0) const;

    // Every pair whose exact distance r is below the cut-off: visit(Local&, int i, int j, float r).
    template <class Local, class Visit>
    std::vector<Local> VisitPairs(const Local& initial, Visit visit, int threads = 0) const
    {
        const float cutoff = cutoff_;
        return VisitCandidates(
            initial,
            [&visit, cutoff](Local& local, const PairCandidate& pair) {
                const float r = pair.Distance();
                if (r < cutoff) visit(local, pair.i(), pair.j(), r);
            },
            threads);
    }

private:
    struct CellVisit {
        int cell;
        float sx, sy, sz;  // Cartesian shift of the cell's image
    };
    static constexpr int kMaxCellsPerEdge = 128;
    static constexpr int kCrowdedCell = 6;

    template <class Local, class Fn>
    void Plain(std::vector<Local>& perThread, Fn& visit, int threadCount) const;
    // The cells of the window around a centre cell (given unwrapped), each with the Cartesian
    // shift of its image `image` (0 or 1), appended to `out`. An edge the window spans whole is
    // taken once from cell 0; with `keepExactWidth`, a window exactly the box's width keeps its
    // images instead (a filter needs their shifts). Where `visited` is not empty, cells stamped
    // `stamp` are left out and each cell taken is stamped.
    void AppendWindow(const int centre[3], int image, bool keepExactWidth, std::vector<int>& visited, int stamp,
                      std::vector<CellVisit>& out) const;
    // In a truncated box the cells around a position are the home window and the window
    // around its image across the hexagonal faces. When the image's cell differs from `last`,
    // `visits` becomes the home window's cells followed by those of the image's window
    // (window(centre, 1, visits)) that are not among them.
    template <class Window>
    static void FollowImageWindow(const float* x, const int* n, int last[3], int& stamp, std::vector<int>& visited,
                                  const std::vector<CellVisit>& homeVisits, std::vector<CellVisit>& visits,
                                  Window& window);
    PairCandidate Candidate() const
    {
        PairCandidate pair;
        pair.index = index_.data();
        pair.reduced = reduced_.data();
        pair.metric = &metric_;
        pair.truncated = truncated_;
        return pair;
    }

    int atoms_ = 0;
    Matrix3 metric_;
    bool truncated_ = false;
    float cutoff_ = 0;
    bool plain_ = true;       // no cells: the plain loop
    bool halfShell_ = false;  // each pair of cells once, with the Cartesian filter
    bool filter_ = false;
    int n_[3] = {1, 1, 1}, reach_[3] = {0, 0, 0};
    std::array<double, 9> u_{};  // upper-triangular U with U^T U = G
    pair_search_detail::Buffer<int> start_;
    pair_search_detail::Buffer<int> index_;       // particle of each slot (slots are sorted by cell)
    pair_search_detail::Buffer<float> reduced_;   // coordinates of each slot, as given
    pair_search_detail::Buffer<float> cx_, cy_, cz_;  // Cartesian, of the wrapped position of each slot
    float limit_ = 0;  // squared Cartesian distance beyond which no pair lies within the cut-off
    float tolerance_ = 0;
    std::vector<std::array<int, 3>> offsets_;
};

namespace pair_search_detail {
inline int FloorDivide(int a, int n) { return a >= 0 ? a / n : -((-a + n - 1) / n); }

// Into [-1, 1): the cell of a particle at x = 1.0 is that of x = -1.0.
inline float Wrapped(float x)
{
    const float u = (x + 1.0f) * 0.5f;
    float w = 2.0f * (u - std::floor(u)) - 1.0f;
    if (w >= 1.0f) w = -1.0f;
    return w;
}

using ::ThreadNumber;
}  // namespace pair_search_detail

inline int PairSearch::Threads(int requested) { return ThreadCount(requested); }

template <class Window>
void PairSearch::FollowImageWindow(const float* x, const int* n, int last[3], int& stamp, std::vector<int>& visited,
                                   const std::vector<CellVisit>& homeVisits, std::vector<CellVisit>& visits,
                                   Window& window)
{
    int centre[3];
    for (int k = 0; k < 3; ++k) {
        const float v = pair_search_detail::Wrapped(x[k]) + 1.0f;
        centre[k] = static_cast<int>(std::floor((v + 1.0f) * 0.5f * static_cast<float>(n[k])));
    }
    if (centre[0] == last[0] && centre[1] == last[1] && centre[2] == last[2]) return;
    std::copy(centre, centre + 3, last);
    ++stamp;
    visits = homeVisits;
    for (const CellVisit& v : visits) visited[v.cell] = stamp;
    window(centre, 1, visits);
}

template <class Local, class Fn>
void PairSearch::Plain(std::vector<Local>& perThread, Fn& visit, int threadCount) const
{
    const int atoms = atoms_;
#pragma omp parallel num_threads(threadCount)
    {
        Local& local = perThread[pair_search_detail::ThreadNumber()];
#pragma omp for schedule(dynamic, 16)
        for (int i = 0; i < atoms; ++i) {
            PairCandidate pair = Candidate();
            pair.slotA = i;
            pair.exact = true;
            const float* xi = &reduced_[3 * static_cast<std::size_t>(i)];
            for (int j = 0; j < i; ++j) {
                pair.slotB = j;
                pair.square = MinimumImageSquare(metric_, truncated_, &reduced_[3 * static_cast<std::size_t>(j)], xi);
                visit(local, pair);
            }
        }
    }
}

template <class Local, class Fn>
std::vector<Local> PairSearch::VisitCandidates(const Local& initial, Fn visit, int threads) const
{
    const int threadCount = Threads(threads);
    std::vector<Local> perThread(static_cast<std::size_t>(threadCount), initial);
    if (atoms_ < 2) return perThread;
    if (plain_) {
        Plain(perThread, visit, threadCount);
        return perThread;
    }
    const int* n = n_;
    const int cellCount = n[0] * n[1] * n[2];
    const auto& u = u_;
    const float limit = limit_;

    auto offer = [&](Local& local, int slotA, int slotB, float r2) {
        PairCandidate pair = Candidate();
        pair.slotA = slotA;
        pair.slotB = slotB;
        pair.square = r2;
        visit(local, pair);
    };

    if (halfShell_) {
#pragma omp parallel num_threads(threadCount)
        {
            Local& local = perThread[pair_search_detail::ThreadNumber()];
#pragma omp for schedule(guided)
            for (int home = 0; home < cellCount; ++home) {
                const int first = start_[home], last = start_[home + 1];
                if (first == last) continue;
                for (int slotI = first; slotI < last; ++slotI)
                    for (int slotJ = first; slotJ < slotI; ++slotJ) {
                        const float dx = cx_[slotJ] - cx_[slotI], dy = cy_[slotJ] - cy_[slotI],
                                    dz = cz_[slotJ] - cz_[slotI];
                        const float r2 = dx * dx + dy * dy + dz * dz;
                        if (r2 <= limit) offer(local, slotI, slotJ, r2);
                    }
                const int h[3] = {home / (n[1] * n[2]), (home / n[2]) % n[1], home % n[2]};
                for (const auto& o : offsets_) {
                    int wrapped[3];
                    double shift[3];
                    for (int k = 0; k < 3; ++k) {
                        const int q = pair_search_detail::FloorDivide(h[k] + o[k], n[k]);
                        wrapped[k] = h[k] + o[k] - q * n[k];
                        shift[k] = 2.0 * q;
                    }
                    const int other = (wrapped[0] * n[1] + wrapped[1]) * n[2] + wrapped[2];
                    const int otherFirst = start_[other], otherLast = start_[other + 1];
                    if (otherFirst == otherLast) continue;
                    const float sx = static_cast<float>(u[0] * shift[0] + u[1] * shift[1] + u[2] * shift[2]);
                    const float sy = static_cast<float>(u[4] * shift[1] + u[5] * shift[2]);
                    const float sz = static_cast<float>(u[8] * shift[2]);
                    for (int slotI = first; slotI < last; ++slotI) {
                        const float px = cx_[slotI] - sx, py = cy_[slotI] - sy, pz = cz_[slotI] - sz;
                        for (int slotJ = otherFirst; slotJ < otherLast; ++slotJ) {
                            const float dx = cx_[slotJ] - px, dy = cy_[slotJ] - py, dz = cz_[slotJ] - pz;
                            const float r2 = dx * dx + dy * dy + dz * dz;
                            if (r2 <= limit) offer(local, slotI, slotJ, r2);
                        }
                    }
                }
            }
        }
        return perThread;
    }

#pragma omp parallel num_threads(threadCount)
    {
        Local& local = perThread[pair_search_detail::ThreadNumber()];
        std::vector<int> visited(static_cast<std::size_t>(cellCount), -1);
        int stamp = 0;
        std::vector<CellVisit> homeVisits, visits;

        auto window = [&](const int centre[3], int image, std::vector<CellVisit>& out) {
            AppendWindow(centre, image, false, visited, stamp, out);
        };

        // Home cell by home cell: the window around the home cell serves all its particles.
#pragma omp for schedule(guided)
        for (int home = 0; home < cellCount; ++home) {
            if (start_[home] == start_[home + 1]) continue;
            const int centre0[3] = {home / (n[1] * n[2]), (home / n[2]) % n[1], home % n[2]};
            ++stamp;
            homeVisits.clear();
            window(centre0, 0, homeVisits);
            int lastCentre1[3] = {-1 << 30, 0, 0};
            if (!truncated_) visits = homeVisits;
            for (int slotI = start_[home]; slotI < start_[home + 1]; ++slotI) {
                const int i = index_[slotI];
                const float* xi = &reduced_[3 * static_cast<std::size_t>(slotI)];
                if (truncated_) FollowImageWindow(xi, n, lastCentre1, stamp, visited, homeVisits, visits, window);
                PairCandidate pair = Candidate();
                pair.slotA = slotI;
                for (const CellVisit& target : visits) {
                    const int end = start_[target.cell + 1];
                    if (filter_) {
                        const float px = cx_[slotI] - target.sx, py = cy_[slotI] - target.sy,
                                    pz = cz_[slotI] - target.sz;
                        for (int slot = start_[target.cell]; slot < end; ++slot) {
                            const int j = index_[slot];
                            if (j >= i) break;  // each pair once, as (i, j < i)
                            const float dx = cx_[slot] - px, dy = cy_[slot] - py, dz = cz_[slot] - pz;
                            const float r2 = dx * dx + dy * dy + dz * dz;
                            if (r2 > limit) continue;
                            pair.slotB = slot;
                            pair.square = r2;
                            pair.exact = false;
                            visit(local, pair);
                        }
                    } else {
                        // Windows that wrap onto themselves reach a cell through two images:
                        // every pair is measured exactly.
                        for (int slot = start_[target.cell]; slot < end; ++slot) {
                            if (index_[slot] >= i) break;
                            pair.slotB = slot;
                            pair.square = MinimumImageSquare(metric_, truncated_,
                                                             &reduced_[3 * static_cast<std::size_t>(slot)], xi);
                            pair.exact = true;
                            visit(local, pair);
                        }
                    }
                }
            }
        }
    }
    return perThread;
}

template <class Local, class Visit, class Done>
std::vector<Local> PairSearch::VisitAround(std::span<const float> points, int pointCount, const Local& initial,
                                           Visit visit, Done done, int threads) const
{
    using pair_search_detail::Wrapped;
    const int threadCount = Threads(threads);
    std::vector<Local> perThread(static_cast<std::size_t>(threadCount), initial);
    if (pointCount <= 0) return perThread;
    const int atoms = atoms_;
    auto all = [&](Local& local, int point) {
        for (int slot = 0; slot < atoms; ++slot)
            visit(local, point, index_[slot], &reduced_[3 * static_cast<std::size_t>(slot)]);
        done(local, point);
    };
    // One team of threads: the points checked and the cell of each found, then either every
    // particle around each point (points beyond [-2, 2], or no cells) or the points sorted by
    // cell and searched cell by cell.
    const int* n = n_;
    const int cellCount = n[0] * n[1] * n[2];
    const auto& u = u_;
    auto cellCoordinate = [&](float w, int k) {
        return std::min(static_cast<int>((w + 1.0f) * 0.5f * static_cast<float>(n[k])), n[k] - 1);
    };
    pair_search_detail::Buffer<int> pointStart, order, cellOf;
    if (!plain_) {
        pointStart.resize(static_cast<std::size_t>(cellCount) + 1);
        order.resize(static_cast<std::size_t>(pointCount));
        cellOf.resize(static_cast<std::size_t>(pointCount));
    }
    std::vector<int> placed(static_cast<std::size_t>(threadCount) + 1, 0);
    const float limit = limit_;
    bool inRange = !plain_;

#pragma omp parallel num_threads(threadCount)
    {
        Local& local = perThread[pair_search_detail::ThreadNumber()];
        if (!plain_) {
#pragma omp for schedule(static) reduction(&& : inRange)
            for (int p = 0; p < pointCount; ++p) {
                const float* x = &points[3 * static_cast<std::size_t>(p)];
                if (!(std::fabs(x[0]) <= 2.0f && std::fabs(x[1]) <= 2.0f && std::fabs(x[2]) <= 2.0f)) {
                    inRange = false;
                    continue;
                }
                cellOf[p] = (cellCoordinate(Wrapped(x[0]), 0) * n[1] + cellCoordinate(Wrapped(x[1]), 1)) * n[2] +
                            cellCoordinate(Wrapped(x[2]), 2);
            }
        }
        // The reduction is complete for every thread after the loop's barrier.
        if (!inRange) {
#pragma omp for schedule(dynamic, 64)
            for (int point = 0; point < pointCount; ++point) all(local, point);
        } else {
            pair_search_detail::SortByCellInTeam(cellOf, cellCount, pointStart, order, placed);
            // One window never holds a cell twice; only the two windows of a truncated box can meet.
            std::vector<int> visited(truncated_ ? static_cast<std::size_t>(cellCount) : 0, -1);
            int stamp = 0;
            std::vector<CellVisit> homeVisits, visits;
            std::vector<int> near;
            auto window = [&](const int centre[3], int image, std::vector<CellVisit>& out) {
                AppendWindow(centre, image, true, visited, stamp, out);
            };

#pragma omp for schedule(guided)
            for (int home = 0; home < cellCount; ++home) {
                if (pointStart[home] == pointStart[home + 1]) continue;
                const int centre0[3] = {home / (n[1] * n[2]), (home / n[2]) % n[1], home % n[2]};
                ++stamp;
                homeVisits.clear();
                window(centre0, 0, homeVisits);
                int lastCentre1[3] = {-1 << 30, 0, 0};
                const std::vector<CellVisit>& around = truncated_ ? visits : homeVisits;
                for (int k = pointStart[home]; k < pointStart[home + 1]; ++k) {
                    const int point = order[k];
                    const float* xi = &points[3 * static_cast<std::size_t>(point)];
                    if (truncated_)
                        FollowImageWindow(xi, n, lastCentre1, stamp, visited, homeVisits, visits, window);
                    if (filter_) {
                        const double w0 = Wrapped(xi[0]), w1 = Wrapped(xi[1]), w2 = Wrapped(xi[2]);
                        const float x = static_cast<float>(u[0] * w0 + u[1] * w1 + u[2] * w2);
                        const float y = static_cast<float>(u[4] * w1 + u[5] * w2);
                        const float z = static_cast<float>(u[8] * w2);
                        // The near slots of a crowded cell are gathered without branching, then
                        // visited; a cell of a few is visited as it is measured.
                        for (const CellVisit& target : around) {
                            const float px = x - target.sx, py = y - target.sy, pz = z - target.sz;
                            const int begin = start_[target.cell], end = start_[target.cell + 1];
                            if (end - begin < kCrowdedCell) {
                                for (int slot = begin; slot < end; ++slot) {
                                    const float dx = cx_[slot] - px, dy = cy_[slot] - py, dz = cz_[slot] - pz;
                                    if (dx * dx + dy * dy + dz * dz <= limit)
                                        visit(local, point, index_[slot],
                                              &reduced_[3 * static_cast<std::size_t>(slot)]);
                                }
                                continue;
                            }
                            if (near.size() < static_cast<std::size_t>(end - begin)) near.resize(end - begin);
                            int found = 0;
                            for (int slot = begin; slot < end; ++slot) {
                                const float dx = cx_[slot] - px, dy = cy_[slot] - py, dz = cz_[slot] - pz;
                                near[found] = slot;
                                found += dx * dx + dy * dy + dz * dz <= limit;
                            }
                            for (int k = 0; k < found; ++k)
                                visit(local, point, index_[near[k]], &reduced_[3 * static_cast<std::size_t>(near[k])]);
                        }
                    } else {
                        for (const CellVisit& target : around)
                            for (int slot = start_[target.cell]; slot < start_[target.cell + 1]; ++slot)
                                visit(local, point, index_[slot], &reduced_[3 * static_cast<std::size_t>(slot)]);
                    }
                    done(local, point);
                }
            }
        }
    }
    return perThread;
}
