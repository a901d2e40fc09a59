/*
 * Takes the Bragg peaks of vanadium out of a pattern measured over scattering angle. Positions and
 * widths come from the lattice constant, the wavelength and the width terms u, v and w; each
 * reflection that lies suitably within the data is then either fitted and replaced by its fitted
 * background, or bridged over a window of 1.5 widths to either side. The pattern is changed in
 * place, so a later reflection sees what earlier ones left behind. The two routes that start from
 * a wavelength finish by smoothing the whole pattern, whereas the one given a ready list of
 * reflections does not. Point numbers count from 1.
 */
#include "reduction/VanadiumPeaks.h"

#include "config/LeastSquares.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"
#include "reduction/Smoothing.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr float kRadian = 0.017453292f;  // degrees to radians, as the angle tables use it
// Entry i belongs to N = h^2 + k^2 + l^2 = 2i, the even sums that a body-centred lattice allows: N
// = 2 has 12 equivalent planes, N = 4 has 6. The order must follow N.
constexpr std::array<int, 13> kMultiplicity{12, 6, 24, 12, 24, 8, 48, 6, 36, 24, 24, 24, 72};

// Fixed settings of the peak removal.
constexpr float kAmplitudeScale = 0.01968502f;
constexpr float kThermalDamping = 0.004f;
constexpr float kFwhmPerSigma = 2.35482f;
constexpr int kFitSteps = 21;
constexpr int kFewestFitPoints = 7;
constexpr int kBackgroundTerms = 4;

// Turns a point number into an index. Zero, the "none" of the searches below, would wrap to a huge
// index, so it must be ruled out first.
std::size_t At(int oneBased) { return static_cast<std::size_t>(oneBased - 1); }

// The first or the last point (from 1; 0 for none) whose abscissa passes the test.
template <class Test>
int FirstPoint(std::span<const float> x, Test test)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        if (test(x[i])) return static_cast<int>(i) + 1;
    return 0;
}
template <class Test>
int LastPoint(std::span<const float> x, Test test)
{
    for (std::size_t i = x.size(); i > 0; --i)
        if (test(x[i - 1])) return static_cast<int>(i);
    return 0;
}

// Bridges one reflection over its +-1.5 FWHM window i1..i2 (from 1).
void BridgeWindow(int n, std::span<const float> x, std::span<float> y, int i1, int i2, float width)
{
    if (i1 < 1 || i2 <= i1) return;  // one point: no width in points
    // The half-width a is the shorter side, which keeps c - a and c + a inside the window: for
    // points 10..15, c is 12 and a is min(2, 3) = 2.
    const int c = (i1 + i2) / 2;
    const int a = std::min(c - i1, i2 - c);
    const double spacing = (static_cast<double>(x[At(i2)]) - x[At(i1)]) / (i2 - i1);
    if (!(spacing > 0)) return;
    const double points = std::trunc(width / spacing);
    if (!(points >= 0)) return;
    // The cap at n is applied while the value is still a double, because converting a double too
    // large for int is undefined.
    const int f = static_cast<int>(std::min<double>(points, n));
    BridgePeak(n, y, c, a, f);
}

}  // namespace

float ExpandedVanadiumLattice() { return kVanadiumLattice * (1.0f + 8.4e-6f * (300.0f - 293.0f)); }

// Applies Bragg's law, sin(theta) = wavelength * sqrt(N) / (2 * lattice), and returns the
// positions as 2 theta in degrees, in rising order of N.
std::vector<VanadiumReflection> VanadiumReflections(float lattice, int count, float wavelength, float u, float v,
                                                    float w)
{
    std::vector<VanadiumReflection> list;
    const float s = (wavelength / 2.0f) / lattice;
    const int entries = std::clamp(count, 0, static_cast<int>(kMultiplicity.size()));
    for (int i = 1; i <= entries; ++i) {
        const int N = 2 * i;
        const float q = s * std::sqrt(static_cast<float>(N));
        // A sine of 1 or more means the wavelength is too long for this reflection. Written this
        // way round, the test also drops NaN.
        if (!(q < 1.0f && q > 0.0f)) continue;
        const float theta = std::asin(q);
        const float t = std::tan(theta);
        // The full width at half maximum follows from u, v and w through tan(theta). If the sum
        // under the root is negative the width is NaN, which fails the range tests of the callers,
        // so that reflection is passed over.
        list.push_back({N, kMultiplicity[At(i)], 2.0f * theta / kRadian, std::sqrt(u * t * t + v * t + w)});
    }
    return list;
}

PointRange FitWindowPoints(std::span<const float> x, float lo, float hi)
{
    PointRange range;
    if (x.empty()) return range;
    const float first = x.front(), last = x.back();
    const int n = static_cast<int>(x.size());
    if (lo <= first && first < hi) {
        range.first = 1;
        range.last = LastPoint(x, [hi](float v) { return v < hi; });
    } else if (first < lo && hi < last) {
        // Starts at the last point below lo, one point outside the window: with points at 1, 2,
        // ... 10, lo = 3.5 and hi = 6.5 give 3..6.
        range.first = LastPoint(x, [lo](float v) { return v < lo; });
        range.last = LastPoint(x, [hi](float v) { return v < hi; });
    } else if (lo < last && last < hi) {
        range.first = FirstPoint(x, [lo](float v) { return v > lo; });
        range.last = n;
    }
    if (range.first < 1) range = PointRange{};
    return range;
}

// The model is (1 + |p[4]| * g) * background, with g a Gaussian centred at p[5] and the background
// a cubic in p[0] to p[3]. The peak therefore scales with the background under it.
void VanadiumPeakModel(int& point, float x, std::span<const float> p, float& value, std::span<float> derivatives)
{
    (void)point;
    const float amplitude = p[4], shift = p[5], coefficient = p[6];
    const float d = x - shift;
    const float g = std::exp(-coefficient * d * d);
    const float factor = 1.0f + std::abs(amplitude) * g;
    float background = 0, power = 1;
    for (int j = 0; j < kBackgroundTerms; ++j) {
        derivatives[static_cast<std::size_t>(j)] = factor * power;
        background += p[static_cast<std::size_t>(j)] * power;
        power *= x;
    }
    value = factor * background;
    // The amplitude enters by its absolute value, so its derivative carries the sign; at zero the
    // positive side is taken.
    derivatives[4] = (amplitude >= 0 ? 1.0f : -1.0f) * g * background;
    derivatives[5] = 2.0f * std::abs(amplitude) * g * background * coefficient * d;
    derivatives[6] = -std::abs(amplitude) * g * background * d * d;
}

void RemoveVanadiumPeaks(int n, std::span<const float> x, std::span<float> y, std::span<float> e, int m,
                         float wavelength, float u, float v, float w)
{
    if (n < 1 || static_cast<std::size_t>(n) > std::min({x.size(), y.size(), e.size()})) return;
    const std::span<const float> angles = x.first(static_cast<std::size_t>(n));
    const float x1 = angles.front(), xn = angles.back();
    MarquardtFit fit(
        [](int& point, float at, std::span<float> a, float& value, std::span<float> dyda) {
            VanadiumPeakModel(point, at, a, value, dyda);
        },
        VanadiumFitOptions());
    for (const VanadiumReflection& r : VanadiumReflections(ExpandedVanadiumLattice(), 13, wavelength, u, v, w)) {
        const float P = r.position, H = r.width;
        // One half-height edge inside the data is enough, so a peak cut off by either end of the
        // pattern can still be fitted.
        const bool reached = (x1 <= P + H / 2 && P + H / 2 <= xn) || (x1 <= P - H / 2 && P - H / 2 <= xn);
        if (!reached) continue;
        const PointRange range = FitWindowPoints(angles, P - H, P + H);
        const int i1 = range.first, i2 = range.last;
        if (i2 < i1 + kFewestFitPoints - 1) continue;

        const std::size_t count = static_cast<std::size_t>(i2 - i1 + 1);
        std::vector<float> X(count), Y(count), sigma(count, 1.0f);
        for (std::size_t k = 0; k < count; ++k) {
            // Abscissae are measured from the expected peak position, so the shift starts at zero.
            // The background written back below is evaluated in the same coordinate.
            X[k] = angles[At(i1) + k] - P;
            Y[k] = y[At(i1) + k];
        }
        std::array<float, 7> p{};
        // The background starts as the straight line through the two end points of the window,
        // with the quadratic and cubic terms at zero.
        p[0] = (y[At(i1)] + y[At(i2)]) / 2.0f;
        p[1] = (y[At(i2)] - y[At(i1)]) / (angles[At(i2)] - angles[At(i1)]);
        const float theta = P / 2.0f * kRadian;
        const float Q = 12.566371f / wavelength * std::sin(theta);
        const float sd = H / kFwhmPerSigma;
        p[4] = static_cast<float>(r.multiplicity) * kAmplitudeScale * std::exp(-kThermalDamping * Q * Q) /
               (sd * Q * Q * std::cos(theta));
        p[5] = 0.0f;
        // The exponent coefficient is 1 / (2 sd^2): a width of 0.4 gives sd = 0.17 and a
        // coefficient of about 17.3.
        p[6] = 0.5f / (sd * sd);
        std::array<int, 7> list{1, 2, 3, 4, 5, 6, 7};
        const FitData data{X, Y, sigma};
        // Lambda is set anew for each reflection because one fit object serves them all. By the
        // usual Marquardt convention a negative value starts a fit and the zero passed after the
        // loop closes it.
        float chisq = 0, lambda = -1.0f;
        for (int step = 0; step < kFitSteps; ++step) fit.Step(data, p, list, kBackgroundTerms, chisq, lambda);
        lambda = 0.0f;
        fit.Step(data, p, list, kBackgroundTerms, chisq, lambda);

        // Only the background part of the model is written back, over the whole window and not
        // just under the peak.
        for (std::size_t k = 0; k < count; ++k) {
            const float t = X[k];
            y[At(i1) + k] = p[0] + p[1] * t + p[2] * t * t + p[3] * t * t * t;
        }
    }
    SmoothWithErrors(n, y, e, 1, n, std::abs(m));
}

void BridgeVanadiumPeaks(int n, std::span<const float> x, std::span<float> y, std::span<float> e, int m,
                         float wavelength, float u, float v, float w)
{
    if (n < 1 || static_cast<std::size_t>(n) > std::min({x.size(), y.size(), e.size()})) return;
    const std::span<const float> angles = x.first(static_cast<std::size_t>(n));
    const float x1 = angles.front(), xn = angles.back();
    for (const VanadiumReflection& r : VanadiumReflections(kVanadiumLattice, 13, wavelength, u, v, w)) {
        const float P = r.position, H = r.width;
        if (!(x1 < P - H / 2 && P + H / 2 < xn)) continue;
        // This line is printed before the wider window is tested, so a listed reflection may stay
        // unbridged: with data from 20, P = 20.5 and H = 0.6 are listed, but lo = 19.6 is out of
        // range.
        WriteFree(kScreenUnit, P, P - H / 2, P + H / 2);
        const float lo = P - 1.5f * H, hi = P + 1.5f * H;
        if (!(x1 < lo && hi < xn)) continue;
        const int i1 = LastPoint(angles, [lo](float a) { return a < lo; });
        const int i2 = LastPoint(angles, [hi](float a) { return a < hi; });
        BridgeWindow(n, angles, y, i1, i2, H);
    }
    SmoothWithErrors(n, y, e, 1, n, std::abs(m));
}

void BridgeReflections(std::span<const float> x, std::span<float> y, const std::vector<VanadiumReflection>& reflections)
{
    const int n = static_cast<int>(std::min(x.size(), y.size()));
    if (n < 1) return;
    const std::span<const float> angles = x.first(static_cast<std::size_t>(n));
    const float x1 = angles.front(), xn = angles.back();
    for (const VanadiumReflection& r : reflections) {
        const float P = r.position, H = r.width;
        if (!(x1 <= P - H / 2 && P + H / 2 <= xn)) continue;
        const float lo = P - 1.5f * H, hi = P + 1.5f * H;
        if (!(x1 < lo && hi < xn)) continue;
        // Starts at the first point inside the window, whereas BridgeVanadiumPeaks starts one
        // point earlier: for lo = 30.05 and points at 30.0 and 30.1, this takes 30.1.
        const int i1 = FirstPoint(angles, [lo](float a) { return a >= lo; });
        const int i2 = LastPoint(angles, [hi](float a) { return a < hi; });
        BridgeWindow(n, angles, y, i1, i2, H);
    }
}
