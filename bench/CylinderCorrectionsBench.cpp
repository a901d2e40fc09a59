// Times CylinderCorrections over 2theta = 0..180 degrees in steps of 0.1 degree (sample, can
// and furnace) per integrand evaluation against a tight loop of the same arithmetic per point
// (two square roots and one exponential), and DoubleScatteringDirect against a plain
// sextuple loop of the same sums, in the same run; prints the times and the ratios, and the
// time of a whole 37 x 20 double-scattering table by the quadrature.
// Usage: CylinderCorrectionsBench
#include "bench/BenchSupport.h"
#include "reduction/CylinderCorrectionState.h"
#include "reduction/CylinderCorrections.h"
#include "reduction/DoubleScattering.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// Sets two library routines against hand-written loops and prints times and ratios.
// CorrectionsSweep reports how many integrand evaluations it caused, and main gives that count to
// TightLoop so that both sides do the same number of points. PlainDoublePart gets the same
// arguments as DoubleScatteringDirect. Results are added to this volatile variable, which keeps
// the compiler from dropping loops whose values nobody reads.
volatile double sink = 0;

// One pass over 2theta = 0..180 degrees; returns the number of integrand evaluations.
long long CorrectionsSweep()
{
    // The counter lives in state shared with CylinderCorrections, so it is cleared here to make
    // the returned number cover this pass alone.
    CorrectionState& state = Corrections();
    state.integrandEvaluations = 0;
    double check = 0;
    for (int step = 0; step <= 1800; ++step) {
        // Tenths of a degree to radians: step 900 is 90 degrees, about 1.5708.
        const float tth = static_cast<float>(step) * 0.1f * 3.14159274f / 180.0f;
        // Set anew for each angle, so a call starts from 2.0 and 0.8 whatever the one before left
        // in them.
        float muC = 2.0f, muF = 0.8f, a[6];
        CylinderCorrections(tth, 0.4f, 0.45f, 1.0f, 1.05f, 1.2f, 1.0f, muC, muF, a[0], a[1], a[2], a[3], a[4], a[5]);
        for (float v : a) check += v;
    }
    sink = sink + check;
    return state.integrandEvaluations;
}

// The arithmetic of one point: two square roots and one exponential.
double TightLoop(long long points)
{
    float sum = 0;
    float r = 0.1f, phi = 0.2f;
    for (long long k = 0; k < points; ++k) {
        // The drift of r and phi makes each point a new calculation that cannot be moved out of
        // the loop. e turns negative once r passes 0.8, after roughly seven million points, which
        // is why the square roots take fabs.
        const float e = 0.16f - r * r * 0.25f, u = 0.2025f - phi * phi * 0.01f;
        sum += std::exp(-(1.3f * std::sqrt(std::fabs(e)) + 0.7f * std::sqrt(std::fabs(u)))) * r;
        r += 1e-7f;
        phi += 1e-7f;
    }
    return sum;
}

// Nodes of the nine-point Gauss-Legendre rule on -1 to 1, with the matching weights in kW, which
// add up to 2. The loops below map a node x to a range from 0 to L as (x + 1) * L / 2.
constexpr std::array<double, 9> kX = {-0.9681602395076261, -0.8360311073266358, -0.6133714327005904,
                                      -0.3242534234038089, 0.0,                 0.3242534234038089,
                                      0.6133714327005904,  0.8360311073266358,  0.9681602395076261};
constexpr std::array<double, 9> kW = {0.0812743883615744, 0.1806481606948574, 0.2606106964029354,
                                      0.3123470770400029, 0.3302393550012598, 0.3123470770400029,
                                      0.2606106964029354, 0.1806481606948574, 0.0812743883615744};

// The double part written as six nested loops with everything computed where it is used.
double PlainDoublePart(double a, double b)
{
    // The rule is applied in six nested dimensions, so the innermost body runs 9^6 = 531,441 times
    // per call.
    const double pi = 3.14159265358979323846, alpha = pi / 3;
    double N = 0;
    for (int p = 0; p < 9; ++p)
        for (int q = 0; q < 9; ++q) {
            // Direction between the two scattering points: z is the cosine of its polar angle and
            // phi goes once round the circle.
            const double z = kX[p], s = std::sqrt(1 - z * z), phi = (kX[q] + 1) * pi;
            const double ox = s * std::cos(phi), oy = s * std::sin(phi), oz = z;
            double h = 0;
            for (int r = 0; r < 9; ++r)
                for (int t = 0; t < 9; ++t)
                    for (int u = 0; u < 9; ++u)
                        for (int n = 0; n < 9; ++n) {
                            // Entry point on the side wall: height between 0 and b, and an angle
                            // within a quarter turn either side of alpha.
                            const double z1 = (kX[r] + 1) * b / 2, psi = kX[t] * pi / 2 + alpha;
                            const double X0 = a * std::cos(psi), Y0 = a * std::sin(psi);
                            // Chord through the circle from the entry point along alpha. It equals
                            // 2a cos(psi - alpha), so an entry at psi = alpha crosses the full
                            // diameter.
                            const double K = X0 * std::cos(alpha) + Y0 * std::sin(alpha) +
                                             std::sqrt(a * a - std::pow(X0 * std::sin(alpha) - Y0 * std::cos(alpha), 2));
                            const double tau = (kX[u] + 1) * K / 2;
                            const double x1 = X0 - tau * std::cos(alpha), y1 = Y0 - tau * std::sin(alpha);
                            const double o = ox * ox + oy * oy;
                            // Distance from the first point, going against (ox, oy), to the side
                            // wall. o is above 0 because no node reaches 1 or -1.
                            double Q = (std::sqrt(o * a * a - std::pow(ox * y1 - oy * x1, 2)) + ox * x1 + oy * y1) / o;
                            // If that path would leave through an end face, it is cut there: z1 =
                            // 0.5 with oz = 0.836 gives Q = 0.598. With oz = 0 the height stays at
                            // z1, inside the cylinder, so the division is not reached.
                            if (z1 - oz * Q < 0 || z1 - oz * Q > b) Q = oz > 0 ? z1 / oz : (z1 - b) / oz;
                            const double sigma = (kX[n] + 1) * Q / 2;
                            const double x2 = x1 - ox * sigma, y2 = y1 - oy * sigma;
                            // K and Q scale the inner two integrals to their path lengths. The
                            // exponent adds the way in, the way between the points and the way out
                            // along -x from the second point.
                            h += kW[r] * kW[t] * kW[u] * kW[n] * K * Q * std::cos(alpha - psi) *
                                 std::exp(-(tau + sigma + std::sqrt(a * a - y2 * y2) + x2));
                        }
            N += h / (16 * a) * kW[q] * kW[p];
        }
    return N * 0.25;
}

}  // namespace

int main()
{
    CorrectionsSweep();  // warm up
    auto t0 = Clock::now();
    const long long evaluations = CorrectionsSweep();
    auto t1 = Clock::now();
    const double sweep = Seconds(t0, t1);
    t0 = Clock::now();
    sink = sink + TightLoop(evaluations);
    t1 = Clock::now();
    const double tight = Seconds(t0, t1);
    std::printf("CylinderCorrections, 1801 angles: %.3f s, %lld integrand evaluations, %.1f ns each\n", sweep,
                evaluations, 1e9 * sweep / static_cast<double>(evaluations));
    std::printf("tight loop (2 sqrt + 1 exp per point): %.3f s, %.1f ns per point\n", tight,
                1e9 * tight / static_cast<double>(evaluations));
    // Both times cover the same number of evaluations, so their quotient is also the ratio per
    // evaluation.
    std::printf("ratio per evaluation: %.2f\n", sweep / tight);

    double direct = 0;
    t0 = Clock::now();
    // Five slightly different first arguments, 0.50 to 0.54, are averaged; the plain loop below
    // uses the same five.
    for (int k = 0; k < 5; ++k) {
        double delta = 0;
        DoubleScatteringDirect(0.5 + 0.01 * k, 2.0, delta);
        direct += delta;
    }
    t1 = Clock::now();
    const double quadrature = Seconds(t0, t1) / 5;
    t0 = Clock::now();
    double plain = 0;
    for (int k = 0; k < 5; ++k) plain += PlainDoublePart(0.5 + 0.01 * k, 2.0);
    t1 = Clock::now();
    const double sextuple = Seconds(t0, t1) / 5;
    sink = sink + direct + plain;
    std::printf("DoubleScatteringDirect: %.2f ms per call; plain sextuple loop of the double part: %.2f ms; ratio %.2f\n",
                1e3 * quadrature, 1e3 * sextuple, quadrature / sextuple);

    t0 = Clock::now();
    for (int i = 1; i <= 37; ++i)
        for (int j = 1; j <= 20; ++j) {
            double delta = 0;
            // The second argument is the first divided by 0.10 to 1.05 as j goes from 1 to 20: for
            // i = 20 it falls from 10 to about 0.95. That makes 740 calls in all.
            DoubleScatteringDirect(0.05 * i, 0.05 * i / (0.1 + 0.05 * (j - 1)), delta);
            sink = sink + delta;
        }
    t1 = Clock::now();
    std::printf("a 37 x 20 table by the quadrature: %.2f s\n", Seconds(t0, t1));
    return 0;
}
