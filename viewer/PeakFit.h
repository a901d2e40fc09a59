#pragma once
// CellScope's peak fit on one curve: the user marks the two sides of a peak with the graphics
// cursor (keys 1 and 2, E to end), a Gaussian on a background,
// f = A + B x + C exp(-0.5 ((x - x0) / sigma)^2), is fitted to the points between the marks,
// drawn with its residuals, printed and, on request, appended to a parameter file.
#include "viewer/Scene.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kPeakFitCallLimit = 201;  // "more than 200 steps"

// The points between the marks and the start values a = (A, B, C, k, x0) of
// A + B x + C exp(-k (x - x0)^2). i1 and i2 count from 1. ok false with the problem when the
// marks hold no usable peak.
struct PeakStart {
    bool ok = false;
    std::string problem;
    int i1 = 0, i2 = 0;
    std::array<float, 5> a{};
};
PeakStart PeakStartValues(std::span<const float> x, std::span<const float> y, float xl, float yl, float xr, float yr,
                          bool linearBackground, float constant);

struct PeakResult {
    bool fitted = false;  // false: no result (a failed step, or no solution within the step limit)
    int iterations = 0;
    float chisq = 0;
    std::array<float, 5> a{};
    float sigma = 0;
};
// Fits the points i1..i2 from the start values; failures write their messages.
PeakResult FitMarkedPeak(std::span<const float> x, std::span<const float> y, const PeakStart& start,
                         bool linearBackground);

// The six result lines as printed and appended ("Iterations: ...", "A     = ", ...).
std::vector<std::string> PeakResultLines(const PeakResult& result);

// A prompt in the graphics window at (x, y): showing one erases the previous one by filling
// its box in the background colour (drawn again in that colour, its anti-aliased edges would
// stay readable under the new one).
class GraphicsPrompt {
public:
    GraphicsPrompt(const Scene& scene, float x, float y) : scene_(scene), x_(x), y_(y) {}
    void Show(std::string_view text);

private:
    const Scene& scene_;
    float x_, y_;
    std::string shown_;
};

// The interactive fit on the current device (selected, colours allocated, page started).
void FitPeak(Scene& scene, std::span<const float> x, std::span<const float> y);
