/*
 * Measures the distribution of pair distances inside a window for each type pair and fits a peak
 * to it. One threaded pair search fills sums and histograms for all the windows together; these
 * are merged, and each window is then treated on its own. Mean and variance come from the
 * distances themselves and supply the start of the fit, whose result is kept separately. Each
 * stage that can't go on records an outcome and leaves the later fields of that peak untouched.
 */
#include "UsefulAnalyzeCfg/PartialPeakFits.h"

#include "config/ConfigurationSeries.h"
#include "config/LeastSquares.h"
#include "config/PairVisitor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Sums of r and r^2 in fixed point: each term is rounded on its own and the integer sums are
// exact, so they do not depend on the order in which the threads add them.
constexpr double kFixedScale = 0x1p40;
using Fixed = __int128;

// The infinite starting extremes are neutral under min and max, so merging a thread that saw no
// pair changes nothing.
struct WindowSums {
    std::int64_t count = 0;
    Fixed sumR = 0, sumR2 = 0;
    float lowest = std::numeric_limits<float>::infinity(), highest = -std::numeric_limits<float>::infinity();
};

// One accumulator per thread; the histograms of all windows lie end to end and are located through
// offset.
struct Local {
    std::vector<WindowSums> windows;
    std::vector<std::int64_t> histogram;
};

}  // namespace

int WindowPoints(float rmin, float rmax, float dr)
{
    const float span = (rmax - rmin) / dr;
    // Written as a negated comparison so that NaN and infinity are refused before lround sees
    // them.
    if (!(span < static_cast<float>(kPeakHistogramCapacity))) return -1;
    const int points = static_cast<int>(std::lround(span)) + 1;
    return points <= kPeakHistogramCapacity ? points : -1;
}

std::vector<PartialPeak> FitPartialPeaks(std::span<const float> coordinates, int atomCount,
                                         const PartialPeakSetup& setup, int threads)
{
    const int nt = setup.typeCount;
    const int np = PartialCount(nt);
    std::vector<PartialPeak> peaks(static_cast<std::size_t>(np));
    std::vector<int> slot(static_cast<std::size_t>(np), -1), offset, points;
    float reach = 0;
    int totalPoints = 0;
    for (int k = 0; k < np; ++k) {
        // A partial without a proper window, NaN limits included, keeps slot -1 and its default
        // peak.
        if (!(setup.rmin[k] < setup.rmax[k])) continue;
        const int f = WindowPoints(setup.rmin[k], setup.rmax[k], setup.dr);
        if (f < 1) continue;  // the caller refuses such windows
        slot[k] = static_cast<int>(offset.size());
        offset.push_back(totalPoints);
        points.push_back(f);
        totalPoints += f;
        // A single search serves all windows, so its cut-off has to reach the largest rmax.
        reach = std::max(reach, setup.rmax[k]);
    }
    if (offset.empty()) return peaks;

    std::vector<int> typeOf(static_cast<std::size_t>(std::max(atomCount, 0)));
    // Types are numbered from 1 here because PartialIndex expects that.
    for (int i = 0; i < atomCount; ++i) typeOf[i] = TypeOfAtom(i, setup.ends) + 1;
    Local initial;
    initial.windows.resize(offset.size());
    initial.histogram.assign(static_cast<std::size_t>(totalPoints), 0);
    // Pairs at exactly rmax are inside: the search keeps r < cut-off.
    const float cutoff = std::nextafter(reach, std::numeric_limits<float>::infinity());
    PairSearch search(coordinates.first(3 * static_cast<std::size_t>(atomCount)), atomCount, setup.metric,
                      setup.truncated, cutoff);
    const auto perThread = search.VisitPairs(
        initial,
        [&](Local& local, int i, int j, float r) {
            const int a = std::min(typeOf[i], typeOf[j]), b = std::max(typeOf[i], typeOf[j]);
            const int k = PartialIndex(a, b, nt) - 1;
            const int s = slot[k];
            if (s < 0) return;
            const float lo = setup.rmin[k], hi = setup.rmax[k];
            // The window is open below and closed above, so touching windows don't count a
            // distance twice.
            if (!(r > lo && r <= hi)) return;
            WindowSums& w = local.windows[s];
            ++w.count;
            const double rd = r;
            w.sumR += static_cast<Fixed>(std::nearbyint(rd * kFixedScale));
            w.sumR2 += static_cast<Fixed>(std::nearbyint(rd * rd * kFixedScale));
            w.lowest = std::min(w.lowest, r);
            w.highest = std::max(w.highest, r);
            long bin = std::lround((r - lo) / setup.dr);
            // Points sit at lo + m * dr and collect to the nearest: lo = 2.0, dr = 0.1 and r =
            // 2.37 give point 4. The clamp keeps an index from spilling into the neighbouring
            // window's part of the shared histogram.
            bin = std::clamp(bin, 0L, static_cast<long>(points[s] - 1));
            ++local.histogram[offset[s] + bin];
        },
        threads);
    Local total = initial;
    for (const Local& l : perThread) {
        for (std::size_t s = 0; s < total.windows.size(); ++s) {
            WindowSums& w = total.windows[s];
            w.count += l.windows[s].count;
            w.sumR += l.windows[s].sumR;
            w.sumR2 += l.windows[s].sumR2;
            w.lowest = std::min(w.lowest, l.windows[s].lowest);
            w.highest = std::max(w.highest, l.windows[s].highest);
        }
        for (std::size_t b = 0; b < total.histogram.size(); ++b) total.histogram[b] += l.histogram[b];
    }

    for (int k = 0; k < np; ++k) {
        const int s = slot[k];
        if (s < 0) continue;
        PartialPeak& peak = peaks[k];
        const WindowSums& w = total.windows[s];
        const int f = points[s];
        const float lo = setup.rmin[k];
        peak.count = static_cast<int>(w.count);
        peak.histogram.assign(total.histogram.begin() + offset[s], total.histogram.begin() + offset[s] + f);
        if (w.count == 0) {
            peak.outcome = PeakOutcome::NoDistances;
            continue;
        }
        const double n = static_cast<double>(w.count);
        peak.mean = static_cast<double>(w.sumR) / kFixedScale / n;
        // Equal extremes mean identical distances; zero is set outright because subtracting two
        // nearly equal numbers could leave a small residue of either sign.
        peak.variance = w.lowest == w.highest ? 0.0 : static_cast<double>(w.sumR2) / kFixedScale / n - peak.mean * peak.mean;
        if (w.count == 1) {
            peak.outcome = PeakOutcome::OneDistance;
            continue;
        }
        // Start value of the exponent coefficient 1 / (2 variance): a variance of 0.01 gives 50.
        // The line computing width inverts this relation, returning 0.1.
        const float startWidth = static_cast<float>(0.5 / peak.variance);
        if (!(peak.variance > 0) || !std::isfinite(startWidth)) {
            peak.outcome = PeakOutcome::NoSpread;
            continue;
        }

        std::vector<float> x(static_cast<std::size_t>(f)), sigma(static_cast<std::size_t>(f), 1.0f);
        for (int m = 0; m < f; ++m) x[m] = lo + static_cast<float>(m) * setup.dr;
        const std::vector<float>& y = peak.histogram;
        // The lower end of the histogram serves as the background level for the starting height.
        const float base = std::min(y.front(), y.back());
        int highest = 0;
        // The strict comparison keeps the first of several equally high points.
        for (int m = 1; m < f; ++m)
            if (y[m] - base > y[highest] - base) highest = m;
        std::array<float, 5> p{setup.background ? base : 0.0f, 0.0f, y[highest] - base, startWidth, x[highest]};
        // The first mfit entries name the parameters to vary. Without background those are 3, 4
        // and 5, and parameters 1 and 2 stay at their zero start.
        std::array<int, 5> list = setup.background ? std::array<int, 5>{1, 2, 3, 4, 5} : std::array<int, 5>{3, 4, 5, 1, 2};
        const int mfit = setup.background ? 5 : 3;
        std::copy(p.begin(), p.end(), peak.start);
        MarquardtFit fit(PlainModel(PeakModel), PeakFitOptions());
        const FitSettling settling = SettleFit(fit, {x, y, sigma}, p, list, mfit, setup.callLimit);
        // Copied before the status is examined, so the last parameters remain available even for a
        // singular fit.
        std::copy(p.begin(), p.end(), peak.fitted);
        if (settling.status != FitStatus::Done) {
            peak.outcome = PeakOutcome::Singular;
            continue;
        }
        const float width = 1.0f / std::sqrt(2.0f * p[3]);
        // A negative coefficient makes width NaN and a zero one makes it infinite, so neither
        // reaches the stored variance.
        if (!(p[3] > 0) || !std::isfinite(width)) {
            peak.outcome = PeakOutcome::NoWidth;
            continue;
        }
        peak.centre = p[4];
        peak.fittedVariance = width * width;
        peak.outcome = settling.settled ? PeakOutcome::Fitted : PeakOutcome::NotSettled;
    }
    return peaks;
}
