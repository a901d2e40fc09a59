#include "UsefulAnalyzeScfg/SpinPairLoop.h"

#include "config/ConfigurationSeries.h"
#include "config/PairVisitor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Centres handed over together, and blocks worked on at once; both fixed, so the order of
// the sums never depends on the threads.
constexpr int kBlock = 32;
// Blocks per round: as many as about 64 MB of per-centre values allow, so that few barriers
// are met (a thread of a busy machine that is put aside holds up the others at each).
int MomentRound(int bins)
{
    const std::size_t perBlock = static_cast<std::size_t>(kBlock) * std::max(bins, 1) * sizeof(double);
    return static_cast<int>(std::clamp<std::size_t>((64u << 20) / perBlock, 8, 512));
}

// Blocks in rounds: the blocks of a round are worked on in parallel, compute(block, slot),
// each into the buffers of its slot; then merge(block, slot) adds them in block order.
// (An ordered loop would do the same, but its waiting threads spin, which costs much more
// than the work on a busy machine.)
template <class Compute, class Merge>
void InRounds(int blocks, int round, int threads, Compute compute, Merge merge)
{
    for (int first = 0; first < blocks; first += round) {
        const int last = std::min(blocks, first + round);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
        for (int block = first; block < last; ++block) compute(block, block - first);
        for (int block = first; block < last; ++block) merge(block, block - first);
    }
}

// The images of the pair (centre, partner) with a bin in 1..binCount: take(bin, inside,
// factor, kept) where inside tells whether the image passes the cut, factor is the phase
// factor (1 without a propagation vector) and kept whether it was left unsnapped.
template <class Take>
inline void Images(const SpinGeometry& g, const float* xc, const float* xp, Take take)
{
    std::array<float, 3> d{xc[0] - xp[0], xc[1] - xp[1], xc[2] - xp[2]};
    FoldDifference(d, g.truncated);
    auto one = [&](const std::array<float, 3>& e) {
        const float r2 = MetricSquare(g.metric, e);
        const int bin = NearestBin(std::sqrt(r2), g.dr);
        if (bin < 1 || bin > g.binCount) return;
        bool inside = true;
        if (g.cut != SpinCut::Sphere) {
            float t = 0;  // signed distance along the direction
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) t += e[i] * g.metric(i, j) * g.direction[j];
            inside = g.cut == SpinCut::Tube ? r2 - t * t <= g.width : t * t <= g.width;
        }
        double factor = 1;
        bool kept = false;
        if (inside && g.propagation) {
            const float phase = g.phase[0] * e[0] + g.phase[1] * e[1] + g.phase[2] * e[2];
            factor = std::cos(static_cast<double>(phase));
            if (g.snapPhase) {
                if (factor < -0.5) factor = -1;
                else if (factor >= 0.5) factor = 1;
                else kept = true;
            }
        }
        take(bin, inside, factor, kept);
    };
    if (g.operations.empty()) {
        one(d);
        return;
    }
    for (const Matrix3& r : g.operations) {
        std::array<float, 3> e;
        for (int i = 0; i < 3; ++i) e[i] = r(i, 0) * d[0] + r(i, 1) * d[1] + r(i, 2) * d[2];
        one(e);
    }
}

// Partners of each centre: those after it (all entries), or the other sites of its own
// entry; each row in no particular order until it is used.
struct PartnerLists {
    std::vector<std::size_t> start;
    std::vector<int> partner;
};

PartnerLists FindPartners(const SpinSites& sites, const SpinGeometry& g, bool sameEntryBothWays, int threads)
{
    const int n = sites.size();
    // Beyond this no image reaches a bin; the margin covers the rounding of rotated images.
    const float cutoff = static_cast<float>((g.binCount + 1.0) * g.dr);
    const PairSearch search(sites.xyz, n, g.metric, g.truncated, cutoff);
    const int* entry = sites.entry.data();
    const bool same = sameEntryBothWays;
    const auto found = search.VisitPairs(
        std::vector<std::pair<int, int>>{},
        [entry, same](std::vector<std::pair<int, int>>& local, int i, int j, float) {
            if (!same || entry[i] == entry[j]) local.emplace_back(j, i);  // j < i
        },
        threads);
    PartnerLists lists;
    lists.start.assign(static_cast<std::size_t>(n) + 1, 0);
    const int threadCount = PairSearch::Threads(threads);
    // Counted and filled on all cores; the order of the fill does not matter, as each row is
    // sorted by the block of its centre before it is used (Partners::ForEach).
    std::size_t* count = lists.start.data() + 1;
#pragma omp parallel for schedule(static, 1) num_threads(threadCount)
    for (std::size_t t = 0; t < found.size(); ++t)
        for (const auto& [a, b] : found[t]) {
#pragma omp atomic
            ++count[a];
            if (same) {
#pragma omp atomic
                ++count[b];
            }
        }
    for (int k = 0; k < n; ++k) lists.start[k + 1] += lists.start[k];
    lists.partner.resize(lists.start[n]);
    std::vector<std::size_t> fill(lists.start.begin(), lists.start.end() - 1);
    std::size_t* next = fill.data();
    int* partner = lists.partner.data();
#pragma omp parallel for schedule(static, 1) num_threads(threadCount)
    for (std::size_t t = 0; t < found.size(); ++t)
        for (const auto& [a, b] : found[t]) {
            std::size_t at;
#pragma omp atomic capture
            at = next[a]++;
            partner[at] = b;
            if (same) {
#pragma omp atomic capture
                at = next[b]++;
                partner[at] = a;
            }
        }
    return lists;
}

// Calls visit(partner) for each partner of centre k in ascending order. Only the block of a
// centre uses its row, so it sorts the row in place first.
struct Partners {
    const SpinSites* sites;
    PartnerLists* lists;  // null: the plain loop
    bool sameEntry;
    std::vector<int> entryStart;

    template <class Visit>
    void ForEach(int k, Visit visit) const
    {
        if (lists) {
            std::sort(lists->partner.begin() + lists->start[k], lists->partner.begin() + lists->start[k + 1]);
            for (std::size_t m = lists->start[k]; m < lists->start[k + 1]; ++m) visit(lists->partner[m]);
            return;
        }
        if (sameEntry) {
            const int a = sites->entry[k];
            for (int l = entryStart[a]; l < entryStart[a + 1]; ++l)
                if (l != k) visit(l);
        } else {
            for (int l = k + 1; l < sites->size(); ++l) visit(l);
        }
    }
};

std::vector<int> EntryStarts(const SpinSites& sites)
{
    std::vector<int> start(static_cast<std::size_t>(sites.entryCount) + 1, 0);
    for (int e : sites.entry) ++start[e + 1];
    for (int a = 0; a < sites.entryCount; ++a) start[a + 1] += start[a];
    return start;
}

}  // namespace

bool OperationsKeepMetric(const Matrix3& metric, const std::vector<Matrix3>& operations)
{
    double scale = 0;
    for (float v : metric.values) scale = std::max(scale, std::fabs(static_cast<double>(v)));
    for (const Matrix3& r : operations)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double m = 0;  // (R^T G R)(i, j)
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                        m += static_cast<double>(r(a, i)) * metric(a, b) * static_cast<double>(r(b, j));
                if (!(std::fabs(m - metric(i, j)) <= 1e-5 * scale)) return false;
            }
    return true;
}

namespace {

// The pair sums are kept in fixed point: each value is rounded to a multiple of 2^(E - 62),
// where 2^E bounds every value of the configuration, and added as an integer. Integers add up
// to the same number in any order, so the sums depend neither on the threads nor on the order
// in which the pairs are found. The step lies 2^-62 below the largest value, far beneath the
// precision of a double sum of more than a few terms.
__extension__ typedef __int128 FixedSum;

struct FixedScale {
    double toFixed = 0;  // 2^(62 - E)
    int exponent = 0;    // E
    bool usable = false; // false when the spins give values beyond every bound
};

FixedScale ScaleOfValues(const SpinSites& sites, int order)
{
    double largest = 0;  // |S|^2 of the longest spin
    for (std::size_t i = 0; i + 2 < sites.spins.size(); i += 3) {
        const double a = sites.spins[i], b = sites.spins[i + 1], c = sites.spins[i + 2];
        largest = std::max(largest, a * a + b * b + c * c);
    }
    // |S_k . S_l| is at most the largest |S|^2 and the phase factor at most 1; the margin
    // covers the rounding of the products.
    const double c = largest * (1 + 1e-9);
    const double bound = (order == 1 ? c : order == 2 ? 1.5 * c * c + 0.5 : 2.5 * c * c * c + 1.5 * c) * (1 + 1e-9);
    FixedScale scale;
    if (!std::isfinite(bound) || !std::isfinite(largest)) return scale;
    scale.exponent = bound > 0 ? std::max(std::ilogb(bound) + 1, -900) : -900;
    scale.toFixed = std::ldexp(1.0, 62 - scale.exponent);
    scale.usable = true;
    return scale;
}

// A phase factor kept unsnapped, with the place of its image in the order of the plain loop.
struct KeptFactor {
    int centre, partner, image;
    double factor;
};

struct PairAccumulator {
    std::vector<FixedSum> sum;
    std::vector<std::int64_t> count;
    std::vector<KeptFactor> kept;
};

}  // namespace

SpinPairSums SumSpinPairs(const SpinSites& sites, const SpinGeometry& g, int order, std::vector<double>* warnings,
                          PairLoop loop, int threads)
{
    const int ne = sites.entryCount;
    const int nr = g.binCount;
    SpinPairSums sums;
    const std::size_t size = static_cast<std::size_t>(PartialCount(ne)) * std::max(nr, 0);
    sums.legendre.assign(size, 0.0);
    sums.count.assign(size, 0);
    if (warnings) warnings->clear();
    const int n = sites.size();
    if (n < 2 || nr < 1) return sums;

    std::vector<std::size_t> pairStart(static_cast<std::size_t>(ne) * ne, 0);
    for (int a = 0; a < ne; ++a)
        for (int b = a; b < ne; ++b)
            pairStart[a * ne + b] = static_cast<std::size_t>(PartialIndex(a + 1, b + 1, ne) - 1) * nr;
    const float* xyz = sites.xyz.data();
    const float* spin = sites.spins.data();
    const FixedScale scale = ScaleOfValues(sites, order);

    // The images of the pair (k, l), k < l, into the sums: add(at, value).
    auto pairValues = [&](int k, int l, std::vector<KeptFactor>& kept, auto add) {
        const float* sk = spin + 3 * static_cast<std::size_t>(k);
        const float* sl = spin + 3 * static_cast<std::size_t>(l);
        const double c0 = static_cast<double>(sk[0]) * sl[0] + static_cast<double>(sk[1]) * sl[1] +
                          static_cast<double>(sk[2]) * sl[2];
        const std::size_t column = pairStart[sites.entry[k] * ne + sites.entry[l]];
        int image = 0;
        Images(g, xyz + 3 * static_cast<std::size_t>(k), xyz + 3 * static_cast<std::size_t>(l),
               [&](int bin, bool inside, double factor, bool unsnapped) {
                   ++image;
                   if (!inside) return;
                   if (unsnapped) kept.push_back({k, l, image, factor});
                   const double c = c0 * factor;
                   const double value = order == 1 ? c : order == 2 ? 1.5 * c * c - 0.5 : (2.5 * c * c - 1.5) * c;
                   add(column + (bin - 1), value);
               });
    };
    auto report = [&](std::vector<KeptFactor>& kept) {
        if (!warnings) return;
        std::sort(kept.begin(), kept.end(), [](const KeptFactor& a, const KeptFactor& b) {
            return a.centre != b.centre ? a.centre < b.centre
                   : a.partner != b.partner ? a.partner < b.partner
                                            : a.image < b.image;
        });
        for (const KeptFactor& f : kept) warnings->push_back(f.factor);
    };

    if (!scale.usable) {
        // Values beyond any bound (spins that are not finite numbers): the plain sums in the
        // order of the plain loop, which carry the infinities and undefined values through.
        std::vector<KeptFactor> kept;
        for (int k = 0; k < n; ++k)
            for (int l = k + 1; l < n; ++l)
                pairValues(k, l, kept, [&](std::size_t at, double value) {
                    sums.legendre[at] += value;
                    ++sums.count[at];
                });
        report(kept);
        return sums;
    }

    PairAccumulator total;
    total.sum.assign(size, 0);
    total.count.assign(size, 0);
    auto addTo = [&scale](PairAccumulator& a) {
        return [&a, &scale](std::size_t at, double value) {
            a.sum[at] += static_cast<FixedSum>(std::llrint(value * scale.toFixed));
            ++a.count[at];
        };
    };
    const bool fast = loop == PairLoop::Fast && OperationsKeepMetric(g.metric, g.operations);
    if (fast) {
        // Beyond this no image reaches a bin; the margin covers the rounding of rotated images.
        const float cutoff = static_cast<float>((g.binCount + 1.0) * g.dr);
        const PairSearch search(sites.xyz, n, g.metric, g.truncated, cutoff);
        const bool rotated = !g.operations.empty();
        PairAccumulator initial;
        initial.sum.assign(size, 0);
        initial.count.assign(size, 0);
        auto perThread = search.VisitCandidates(
            initial,
            [&](PairAccumulator& local, const PairCandidate& pair) {
                // Without rotations a pair beyond the cut-off falls beyond the last bin anyway.
                if (rotated && !(pair.Distance() < cutoff)) return;
                pairValues(pair.j(), pair.i(), local.kept, addTo(local));
            },
            threads);
        for (PairAccumulator& local : perThread) {
            for (std::size_t at = 0; at < size; ++at) {
                total.sum[at] += local.sum[at];
                total.count[at] += local.count[at];
            }
            total.kept.insert(total.kept.end(), local.kept.begin(), local.kept.end());
            PairAccumulator().sum.swap(local.sum);
        }
    } else {
        for (int k = 0; k < n; ++k)
            for (int l = k + 1; l < n; ++l) pairValues(k, l, total.kept, addTo(total));
    }
    for (std::size_t at = 0; at < size; ++at) {
        sums.legendre[at] = std::ldexp(static_cast<double>(total.sum[at]), scale.exponent - 62);
        sums.count[at] = total.count[at];
    }
    report(total.kept);
    return sums;
}

std::vector<double> SumSpinMoments(const SpinSites& sites, const SpinGeometry& g, int order,
                                   std::vector<char>& occupied, std::vector<double>* warnings, PairLoop loop,
                                   int threads)
{
    const int ne = sites.entryCount;
    const int nr = g.binCount;
    std::vector<double> result(static_cast<std::size_t>(ne) * std::max(nr, 0), 0.0);
    occupied.resize(static_cast<std::size_t>(std::max(nr, 0)), 0);
    if (warnings) warnings->clear();
    const int n = sites.size();
    if (n < 1 || nr < 1) return result;

    const bool fast = loop == PairLoop::Fast && OperationsKeepMetric(g.metric, g.operations);
    PartnerLists lists;
    if (fast) lists = FindPartners(sites, g, true, threads);
    const Partners partners{&sites, fast ? &lists : nullptr, true, EntryStarts(sites)};

    const int blocks = (n + kBlock - 1) / kBlock;
    const float* xyz = sites.xyz.data();
    const float* spin = sites.spins.data();
    struct Slot {
        std::vector<double> values;  // kBlock rows of nr
        std::vector<char> seen;
        std::vector<double> kept;
    };
    const int round = MomentRound(nr);
    std::vector<Slot> slots(static_cast<std::size_t>(round));
    InRounds(
        blocks, round, PairSearch::Threads(threads),
        [&](int block, int slotNumber) {
            Slot& slot = slots[slotNumber];
            slot.values.resize(static_cast<std::size_t>(kBlock) * nr);
            slot.seen.assign(static_cast<std::size_t>(nr), 0);
            slot.kept.clear();
            std::vector<double> v(3 * (static_cast<std::size_t>(nr) + 1));
            std::vector<std::int64_t> count(static_cast<std::size_t>(nr) + 1);
            const int first = block * kBlock, last = std::min(n, (block + 1) * kBlock);
            for (int k = first; k < last; ++k) {
                std::fill(v.begin(), v.end(), 0.0);
                std::fill(count.begin(), count.end(), 0);
                for (int c = 0; c < 3; ++c) v[3 + c] = spin[3 * static_cast<std::size_t>(k) + c];
                count[1] = 1;
                partners.ForEach(k, [&](int l) {
                    const float* sl = spin + 3 * static_cast<std::size_t>(l);
                    Images(g, xyz + 3 * static_cast<std::size_t>(k), xyz + 3 * static_cast<std::size_t>(l),
                           [&](int bin, bool inside, double factor, bool unsnapped) {
                               slot.seen[bin - 1] = 1;
                               if (!inside) return;
                               if (unsnapped) slot.kept.push_back(factor);
                               for (int c = 0; c < 3; ++c) v[3 * bin + c] += factor * sl[c];
                               ++count[bin];
                           });
                });
                double* row = slot.values.data() + static_cast<std::size_t>(k - first) * nr;
                for (int t = 1; t <= nr; ++t) {
                    if (t < nr) {
                        for (int c = 0; c < 3; ++c) v[3 * (t + 1) + c] += v[3 * t + c];
                        count[t + 1] += count[t];
                    }
                    const double length2 = v[3 * t] * v[3 * t] + v[3 * t + 1] * v[3 * t + 1] + v[3 * t + 2] * v[3 * t + 2];
                    const double m = static_cast<double>(count[t]);
                    row[t - 1] = order == 1 ? std::sqrt(length2) / m : length2 / (m * m);
                }
            }
        },
        [&](int block, int slotNumber) {
            const Slot& slot = slots[slotNumber];
            const int first = block * kBlock, last = std::min(n, (block + 1) * kBlock);
            for (int k = first; k < last; ++k) {
                double* sum = result.data() + static_cast<std::size_t>(sites.entry[k]) * nr;
                const double* row = slot.values.data() + static_cast<std::size_t>(k - first) * nr;
                for (int t = 0; t < nr; ++t) sum[t] += row[t];
            }
            for (int t = 0; t < nr; ++t)
                if (slot.seen[t]) occupied[t] = 1;
            if (warnings) warnings->insert(warnings->end(), slot.kept.begin(), slot.kept.end());
        });
    return result;
}

std::vector<double> SpinPairWeights(std::span<const int> entryAtoms)
{
    const int ne = static_cast<int>(entryAtoms.size());
    std::vector<double> w(static_cast<std::size_t>(PartialCount(ne)), 0.0);
    for (int a = 1; a <= ne; ++a)
        for (int b = a; b <= ne; ++b) {
            const double na = entryAtoms[a - 1], nb = entryAtoms[b - 1];
            if (na == 0 || nb == 0) continue;
            w[PartialIndex(a, b, ne) - 1] = (a == b ? 1.0 : 0.5) / (na * nb);
        }
    return w;
}

SpinPairFunctions SpinPairNormalise(const SpinPairSums& sums, int pairCount, int binCount, float dr, float volume,
                                    std::span<const double> weights, int minimumPairs)
{
    SpinPairFunctions f;
    const std::size_t size = static_cast<std::size_t>(pairCount) * binCount;
    f.correlation.assign(size, 0.0);
    f.cumulative.assign(size, 0.0);
    f.g.assign(size, 0.0);
    constexpr double kPi = 3.1415927;
    const double fv = volume / (2.0 * kPi * static_cast<double>(dr) * dr * dr);
    for (int p = 0; p < pairCount; ++p) {
        double cumulativeSum = 0, cumulativeCount = 0;
        for (int b = 1; b <= binCount; ++b) {
            const std::size_t at = static_cast<std::size_t>(p) * binCount + (b - 1);
            const double l = sums.legendre[at], n = static_cast<double>(sums.count[at]);
            cumulativeSum += l;
            cumulativeCount += n;
            f.correlation[at] = n > minimumPairs ? l / n : 0.0;
            f.g[at] = fv / (static_cast<double>(b) * b) * n * weights[p];
            f.cumulative[at] = cumulativeCount > minimumPairs ? cumulativeSum / cumulativeCount : 0.0;
        }
    }
    return f;
}
