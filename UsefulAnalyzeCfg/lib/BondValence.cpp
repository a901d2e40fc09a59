#include "UsefulAnalyzeCfg/BondValence.h"

#include "config/PairVisitor.h"
#include "config/Threads.h"

#include "fileio_WIN/Dialogue.h"

#include <algorithm>
#include <limits>
#include <string>

int ValenceBin(float v, const ValenceBins& bins)
{
    const float position = (v - bins.lowest) / bins.width;
    // Checked before it becomes an integer: a huge or undefined sum has no bin.
    if (!(std::fabs(position) < static_cast<float>(bins.count) + 1.0f)) return 0;
    const int b = static_cast<int>(std::lround(position)) + 1;
    return b >= 1 && b <= bins.count ? b : 0;
}

namespace {

// A bond of one target atom: the atom type of the partner and the squared minimum-image
// distance.
struct FoundBond {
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

// What a thread keeps while it visits the target atoms: the bonds of the atom at hand.
struct Gathered {
    std::vector<FoundBond> bonds;
};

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

    // The target atoms, and the atoms of the bonding types in file order, each with its
    // type; a target atom that is also of a bonding type is never its own partner.
    std::vector<char> bonding(static_cast<std::size_t>(typeCount) + 1, 0);
    for (const BondLaw& bond : bonds) bonding[bond.type] = 1;
    const bool search = radius > 0 && std::isfinite(radius);
    const int threadCount = PairSearch::Threads(threads);
    // Each atom's place among the targets and the partners is known from the type ranges,
    // so the copies are made on all the threads.
    struct Range {
        int type, firstAtom, atoms, target, partner;  // target, partner: first place, or -1
    };
    std::vector<Range> ranges;
    int selfStart = -1;  // the partner number of the first target atom, when it bonds to its own type
    int partnerCount = 0;
    for (int type = 1; type <= typeCount; ++type) {
        const bool isTarget = type == targetType;
        if (!isTarget && !bonding[type]) continue;
        const int atoms = std::max(ends[type - 1] - first(type), 0);
        if (isTarget && bonding[type]) selfStart = partnerCount;
        ranges.push_back({type, first(type), atoms, isTarget ? 0 : -1, bonding[type] ? partnerCount : -1});
        if (bonding[type]) partnerCount += atoms;
    }
    // Rows of three values in one run of atoms are searched where they lie; other layouts
    // are copied, on all the threads.
    bool partnersInOneRun = true;
    int partnerEnd = -1;  // the atom after the partners so far
    for (const Range& range : ranges) {
        if (range.partner < 0) continue;
        if (partnerEnd >= 0 && range.firstAtom != partnerEnd) partnersInOneRun = false;
        partnerEnd = range.firstAtom + range.atoms;
    }
    std::vector<float> targetCopy, partnerCopy;
    std::span<const float> targets, partners;
    std::vector<int> typeOf;  // per partner, when the partners have more than one type
    int partnerType = 0;      // else their type
    int partnerRuns = 0;
    for (const Range& range : ranges)
        if (range.partner >= 0) {
            ++partnerRuns;
            partnerType = range.type;
        }
    const bool rows = leadingDimension == 3;
    if (rows) {
        targets = positions.subspan(3 * static_cast<std::size_t>(targetFirst),
                                    3 * static_cast<std::size_t>(targetCount));
    } else {
        targetCopy.resize(3 * static_cast<std::size_t>(targetCount));
        targets = targetCopy;
    }
    if (rows && partnersInOneRun) {
        for (const Range& range : ranges)
            if (range.partner == 0)
                partners = positions.subspan(3 * static_cast<std::size_t>(range.firstAtom),
                                             3 * static_cast<std::size_t>(partnerCount));
    } else {
        partnerCopy.resize(3 * static_cast<std::size_t>(partnerCount));
        partners = partnerCopy;
    }
    if (partnerRuns > 1) typeOf.resize(static_cast<std::size_t>(partnerCount));
    int firstNotFinite = std::numeric_limits<int>::max();  // the lowest atom with a coordinate that is not finite
#pragma omp parallel num_threads(threadCount) reduction(min : firstNotFinite)
    for (const Range& range : ranges) {
#pragma omp for schedule(static) nowait
        for (int k = 0; k < range.atoms; ++k) {
            const int atom = range.firstAtom + k;
            const float* x = positions.data() + static_cast<std::size_t>(atom) * leadingDimension;
            if (search && !(std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2])))
                firstNotFinite = std::min(firstNotFinite, atom);
            if (range.target >= 0 && !targetCopy.empty())
                std::copy(x, x + 3, &targetCopy[3 * static_cast<std::size_t>(range.target + k)]);
            if (range.partner >= 0) {
                if (!partnerCopy.empty())
                    std::copy(x, x + 3, &partnerCopy[3 * static_cast<std::size_t>(range.partner + k)]);
                if (!typeOf.empty()) typeOf[range.partner + k] = range.type;
            }
        }
    }
    if (firstNotFinite != std::numeric_limits<int>::max())
        ErrorStop("Atom " + std::to_string(firstNotFinite + 1) + " has a coordinate that is not a finite number");

    // Each target atom's bonds within the radius, by the test and the distance of the
    // neighbour search (r2 < radius^2 measured from the target atom), summed by bonding type
    // in the order given and by distance from the nearest out.
    const float rc2 = radius * radius;
    const std::size_t lawCount = bonds.size();
    std::vector<float> valence(static_cast<std::size_t>(targetCount), 0.0f);
    std::vector<int> bondCount(static_cast<std::size_t>(targetCount), 0);
    std::vector<int> lawBonds(trace ? static_cast<std::size_t>(targetCount) * lawCount : 0);  // for the trace
    if (search && partnerCount > 0) {
        const PairSearch cells(partners, partnerCount, metric, truncated, radius * 1.0001f + 1e-6f, threads);
        cells.VisitAround(
            targets, targetCount, Gathered{},
            [&](Gathered& local, int t, int partner, const float* position) {
                if (selfStart >= 0 && partner == selfStart + t) return;
                const float r2 =
                    MinimumImageSquare(metric, truncated, &targets[3 * static_cast<std::size_t>(t)], position);
                if (r2 < rc2) local.bonds.push_back({typeOf.empty() ? partnerType : typeOf[partner], r2});
            },
            [&](Gathered& local, int t) {
                std::vector<FoundBond>& found = local.bonds;
                std::sort(found.begin(), found.end(), BondBefore);
                float v = 0;
                int count = 0;
                for (std::size_t l = 0; l < lawCount; ++l) {
                    const BondLaw& bond = bonds[l];
                    auto b = std::lower_bound(found.begin(), found.end(), FoundBond{bond.type, -1.0f}, BondBefore);
                    const int before = count;
                    for (; b != found.end() && b->type == bond.type; ++b, ++count)
                        v += BondValence(bond, std::sqrt(b->square));
                    if (trace) lawBonds[static_cast<std::size_t>(t) * lawCount + l] = count - before;
                }
                valence[t] = v;
                bondCount[t] = count;
                found.clear();
            },
            threads);
    }

    double sum = 0, squares = 0;
    for (int t = 0; t < targetCount; ++t) {
        if (trace)
            for (std::size_t l = 0; l < lawCount; ++l)
                if (bonds[l].law == kExponentialLaw)
                    for (int n = 1; n <= lawBonds[static_cast<std::size_t>(t) * lawCount + l]; ++n)
                        trace(targetFirst + t + 1, n);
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
        // Equal valences can leave a variance a few units of the last place below 0: their spread is 0.
        result.rms = s > 0 ? std::sqrt(s) : 0.0;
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
