#include "UsefulAnalyzeCfg/BondValence.h"

#include "config/PairVisitor.h"
#include "config/Threads.h"

#include <algorithm>

int ValenceBin(float v, const ValenceBins& bins)
{
    const float position = (v - bins.lowest) / bins.width;
    // Checked before it becomes an integer: a huge or undefined sum has no bin.
    if (!(std::fabs(position) < static_cast<float>(bins.count) + 1.0f)) return 0;
    const int b = static_cast<int>(std::lround(position)) + 1;
    return b >= 1 && b <= bins.count ? b : 0;
}

namespace {

// A bond found by the pair search: the target atom (counted from the first of its type), the
// atom type of the partner and the squared minimum-image distance.
struct FoundBond {
    int target;
    int type;
    float square;
};

// The bonds of one target atom in the order of its sums: by bonding type, then by distance.
// Bonds of one type at one distance add the same valence, so their order among themselves
// does not change the sum.
bool BondBefore(const FoundBond& a, const FoundBond& b)
{
    return a.type != b.type ? a.type < b.type : a.square < b.square;
}

}  // namespace

ValenceSumResult SumBondValences(std::span<const float> positions, int leadingDimension, bool truncated,
                                 const Matrix3& metric, std::span<const int> ends, int targetType, float radius,
                                 std::span<const BondLaw> bonds, const ValenceBins& bins, const ValenceTrace& trace,
                                 int threads)
{
    ValenceSumResult result;
    result.histogram.assign(static_cast<std::size_t>(bins.count), 0);
    const int typeCount = static_cast<int>(ends.size());
    auto first = [&](int type) { return type > 1 ? ends[type - 2] : 0; };  // from 0
    const int targetFirst = first(targetType), targetCount = ends[targetType - 1] - targetFirst;
    if (targetCount <= 0) return result;

    // The atoms that take part, type by type in file order, so that the search's particle
    // numbers keep the order of the file.
    std::vector<char> bonding(static_cast<std::size_t>(typeCount) + 1, 0);
    for (const BondLaw& bond : bonds) bonding[bond.type] = 1;
    std::vector<float> xyz;
    std::vector<int> targetOf, typeOf;  // per member: target number (-1: none), bonding type (0: none)
    for (int type = 1; type <= typeCount; ++type) {
        if (type != targetType && !bonding[type]) continue;
        for (int atom = first(type); atom < ends[type - 1]; ++atom) {
            const float* x = positions.data() + static_cast<std::size_t>(atom) * leadingDimension;
            xyz.insert(xyz.end(), x, x + 3);
            targetOf.push_back(type == targetType ? atom - targetFirst : -1);
            typeOf.push_back(bonding[type] ? type : 0);
        }
    }
    const int members = static_cast<int>(targetOf.size());

    // Every bond within the radius, by the test and the distance of the neighbour search:
    // r2 < radius^2 with r2 measured from the target atom.
    const float rc2 = radius * radius;
    std::vector<std::vector<FoundBond>> found;
    if (radius > 0 && std::isfinite(radius)) {
        const PairSearch search(xyz, members, metric, truncated, radius * 1.0001f + 1e-6f);
        // Room for a dozen bonds per target atom at once: growing the lists costs more than
        // the search. Pages that are not written are never taken.
        const std::size_t room = 12 * static_cast<std::size_t>(targetCount) / ThreadCount(threads) + 64;
        found = search.VisitCandidates(
            std::vector<FoundBond>{},
            [&](std::vector<FoundBond>& local, const PairCandidate& pair) {
                if (local.capacity() == 0) local.reserve(room);
                const int a = pair.index[pair.slotA], b = pair.index[pair.slotB];
                auto bond = [&](int target, int other) {
                    if (targetOf[target] < 0 || typeOf[other] == 0) return;
                    const float r2 = MinimumImageSquare(metric, truncated, &xyz[3 * static_cast<std::size_t>(target)],
                                                        &xyz[3 * static_cast<std::size_t>(other)]);
                    if (r2 < rc2) local.push_back({targetOf[target], typeOf[other], r2});
                };
                bond(a, b);
                bond(b, a);
            },
            threads);
    }

    // The bonds grouped by target atom.
    std::vector<std::size_t> start(static_cast<std::size_t>(targetCount) + 1, 0);
    for (const auto& local : found)
        for (const FoundBond& f : local) ++start[f.target + 1];
    for (int t = 0; t < targetCount; ++t) start[t + 1] += start[t];
    std::vector<FoundBond> sorted(start[targetCount]);
    {
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (auto& local : found) {
            for (const FoundBond& f : local) sorted[next[f.target]++] = f;
            std::vector<FoundBond>().swap(local);
        }
    }

    // The valence sum of each target atom, each atom on its own.
    std::vector<float> valence(static_cast<std::size_t>(targetCount), 0.0f);
    std::vector<int> bondCount(static_cast<std::size_t>(targetCount), 0);
#pragma omp parallel for schedule(dynamic, 256) num_threads(ThreadCount(threads))
    for (int t = 0; t < targetCount; ++t) {
        FoundBond* begin = sorted.data() + start[t];
        FoundBond* end = sorted.data() + start[t + 1];
        std::sort(begin, end, BondBefore);
        float v = 0;
        int count = 0;
        for (const BondLaw& bond : bonds) {
            const FoundBond* b = std::lower_bound(begin, end, FoundBond{0, bond.type, -1.0f}, BondBefore);
            for (; b != end && b->type == bond.type; ++b, ++count) v += BondValence(bond, std::sqrt(b->square));
        }
        valence[t] = v;
        bondCount[t] = count;
    }

    double sum = 0, squares = 0;
    for (int t = 0; t < targetCount; ++t) {
        if (trace) {
            const FoundBond* begin = sorted.data() + start[t];
            const FoundBond* end = sorted.data() + start[t + 1];
            for (const BondLaw& bond : bonds) {
                const FoundBond* b = std::lower_bound(begin, end, FoundBond{0, bond.type, -1.0f}, BondBefore);
                for (int n = 1; b != end && b->type == bond.type; ++b, ++n)
                    if (bond.law == kExponentialLaw) trace(targetFirst + t + 1, n);
            }
        }
        const float v = valence[t];
        const int b = ValenceBin(v, bins);
        if (b == 0) continue;
        ++result.histogram[b - 1];
        ++result.atoms;
        result.bonds += bondCount[t];
        sum += v;
        squares += static_cast<double>(v) * v;
    }
    if (result.atoms > 0) {
        result.mean = sum / result.atoms;
        const double s = squares / result.atoms - result.mean * result.mean;
        result.rms = s > 0 ? std::sqrt(s) : s;
    }
    return result;
}

std::string BondLawProblem(const BondLaw& bond)
{
    if (bond.law != kPowerLaw && bond.law != kExponentialLaw) return {};
    if (!std::isfinite(bond.r0) || !std::isfinite(bond.parameter))
        return "R0 and " + std::string(bond.law == kPowerLaw ? "N" : "B") + " must be finite numbers";
    if (!(bond.r0 > 0)) return "R0 must be positive";
    if (bond.law == kExponentialLaw && bond.parameter == 0.0f) return "B must not be 0";
    return {};
}
