#include "reduction/GaussIntegrate.h"

#include "fileio_WIN/Dialogue.h"
#include "reduction/CylinderCorrectionState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

void RequireSubIntervals(const char* routine, int n, int m)
{
    if (n < 1 || m < 1)
        ErrorStop(std::string(routine) + ": " + std::to_string(n) + " x " + std::to_string(m) +
                  " sub-intervals; at least 1 x 1 are needed");
}

// m sub-intervals of the inner range from yl with half-width hy, at the outer point x.
template <std::size_t N>
float InnerSum(Integrand F, float x, float yl, float hy, int m, const std::array<float, N>& t,
               const std::array<float, N>& w)
{
    float inner = 0.0f;
    for (int j = 1; j <= m; ++j) {
        float s = 0.0f;
        for (std::size_t l = 0; l < N; ++l) {
            const float y = (static_cast<float>(2 * j - 1) + t[l]) * hy + yl;
            s = s + F(x, y) * w[l];
        }
        inner = inner + s;
    }
    Corrections().integrandEvaluations += static_cast<long long>(N) * m;
    return inner;
}

template <std::size_t N>
void Integrate(const std::array<float, N>& t, const std::array<float, N>& w, Integrand F,
               AngleLimitFunction lower, AngleLimitFunction upper, float a, float b, int n, int m, float& result)
{
    const float h = (b - a) / static_cast<float>(2 * n);
    float total = 0.0f;
    for (int i = 1; i <= n; ++i) {
        float S = 0.0f;
        for (std::size_t k = 0; k < N; ++k) {
            const float x = (static_cast<float>(2 * i - 1) + t[k]) * h + a;
            const float yh = upper(x);
            const float yl = lower(x);
            const float hy = (yh - yl) / static_cast<float>(2 * m);
            const float inner = InnerSum(F, x, yl, hy, m, t, w);
            S = S + hy * w[k] * 2.0f * static_cast<float>(m) * inner;
        }
        total = total + S;
    }
    result = h * total / static_cast<float>(2 * m);
}

using ArcsFunction = void (*)(float, float, float&, float&, float&, float&, bool&, bool&);

void IntegrateClipped(ArcsFunction arcsOf, BeamArcs& arcs, Integrand F, AngleLimitFunction lower,
                      AngleLimitFunction upper, float a, float b, int n, int m, float angle, float& result)
{
    const CorrectionState& state = Corrections();
    const auto& t = state.nodes9;
    const auto& w = state.weights9;
    const float h = (b - a) / static_cast<float>(2 * n);
    float total = 0.0f;
    for (int i = 1; i <= n; ++i) {
        float S = 0.0f;
        for (std::size_t k = 0; k < t.size(); ++k) {
            const float x = (static_cast<float>(2 * i - 1) + t[k]) * h + a;
            float yh = upper(x);
            float yl = lower(x);
            arcsOf(x, angle, arcs.A, arcs.B, arcs.C, arcs.D, arcs.clip, arcs.second);
            if (arcs.clip) {
                yl = std::max(yl, arcs.A);
                yh = std::min(yh, arcs.B);
            }
            const float hy = (yh - yl) / static_cast<float>(2 * m);
            float contribution = 0.0f;
            if (hy > 0.0f) contribution = hy * w[k] * 2.0f * static_cast<float>(m) * InnerSum(F, x, yl, hy, m, t, w);
            if (arcs.clip && arcs.second) {
                const float yl2 = std::max(lower(x), arcs.C);
                const float yh2 = std::min(upper(x), arcs.D);
                const float hy2 = (yh2 - yl2) / static_cast<float>(2 * m);
                if (hy2 > 0.0f)
                    contribution = contribution +
                                   hy2 * w[k] * 2.0f * static_cast<float>(m) * InnerSum(F, x, yl2, hy2, m, t, w);
            }
            S = S + contribution;
        }
        total = total + S;
    }
    result = h * total / static_cast<float>(2 * m);
}

// The arcs for the four strip bounds e, pi - e, pi + e, 2 pi - e, each shifted by `shift`.
void Arcs(float r, float angle, float shift, float& A, float& B, float& C, float& D, bool& clip, bool& second)
{
    const float pi = kCorrectionPi;
    const float a = Corrections().hw / r;
    if (a > 1.0f) {
        clip = false;
        A = B = C = D = 0.0f;
        return;
    }
    clip = true;
    const float e = std::asin(a);
    const float g = angle / 2.0f + pi / 2.0f;
    if (g <= e + shift) {
        A = g;
        B = e + shift;
        C = pi - e + shift;
        D = g + pi;
        second = true;
    } else if (g <= pi - e + shift) {
        A = pi - e + shift;
        B = pi + e + shift;
        C = D = 0.0f;
        second = false;
    } else if (g <= pi + e + shift) {
        A = g;
        B = pi + e + shift;
        C = 2.0f * pi - e + shift;
        D = g + pi;
        second = true;
    } else {
        A = 2.0f * pi - e + shift;
        B = e + shift + 2.0f * pi;
        C = D = 0.0f;
        second = false;
    }
}

}  // namespace

void GaussIntegrate2D(Integrand F, AngleLimitFunction lower, AngleLimitFunction upper, float a, float b, int n,
                      int m, float& result)
{
    RequireSubIntervals("GaussIntegrate2D", n, m);
    const CorrectionState& state = Corrections();
    Integrate(state.nodes9, state.weights9, F, lower, upper, a, b, n, m, result);
}

void GaussIntegrate2D8(Integrand F, AngleLimitFunction lower, AngleLimitFunction upper, float a, float b, int n,
                       int m, float& result)
{
    RequireSubIntervals("GaussIntegrate2D8", n, m);
    const CorrectionState& state = Corrections();
    Integrate(state.nodes8, state.weights8, F, lower, upper, a, b, n, m, result);
}

void GaussIntegrate2DInBeam(Integrand F, AngleLimitFunction lower, AngleLimitFunction upper, float a, float b,
                            int n, int m, float angle, float& result)
{
    RequireSubIntervals("GaussIntegrate2DInBeam", n, m);
    IntegrateClipped(IncidentBeamArcs, Corrections().incident, F, lower, upper, a, b, n, m, angle, result);
}

void GaussIntegrate2DOutBeam(Integrand F, AngleLimitFunction lower, AngleLimitFunction upper, float a, float b,
                             int n, int m, float angle, float& result)
{
    RequireSubIntervals("GaussIntegrate2DOutBeam", n, m);
    IntegrateClipped(ScatteredBeamArcs, Corrections().scattered, F, lower, upper, a, b, n, m, angle, result);
}

void IncidentBeamArcs(float r, float angle, float& A, float& B, float& C, float& D, bool& clip, bool& second)
{
    Arcs(r, angle, 0.0f, A, B, C, D, clip, second);
}

void ScatteredBeamArcs(float r, float angle, float& A, float& B, float& C, float& D, bool& clip, bool& second)
{
    Arcs(r, angle, angle, A, B, C, D, clip, second);
}

float IlluminatedArea(float r, float w)
{
    if (w >= r) return kCorrectionPi * r * r;
    return 2.0f * (std::asin(w / r) * r * r + w * std::sqrt(r * r - w * w));
}
