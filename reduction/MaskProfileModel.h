#pragma once
// The model of a mask's slit pattern along one detector: 29 equally spaced slits (centres
// c = 2, 4, ..., 58) reached from the detector's x through the position coefficients l1, l2,
// l3 (u = (l1 x - l2) / (1 - l3 x)), each slit shifted by the parallax chm s_k and drawn as a
// Gaussian of width w(c) = sum w_i (c - 30)^i, on a polynomial background sum b_i x^i. Only
// slits within 3 of u contribute. Parameters in the order amp, chm, l1..l(nlp), w0..w(nsp),
// b0..b(nbp); l4 and l5 have no effect.
#include "reduction/MaskFiles.h"

#include <array>
#include <span>

constexpr int kMaskSlits = 29;

// The centre c_k = 2k and parallax factor s_k = (c_k - 30) / sqrt((c_k - 30)^2 + 10000) of
// slits k = 1..29 (index k - 1).
struct SlitTable {
    std::array<float, kMaskSlits> centre{}, parallax{};
};
const SlitTable& Slits();

class MaskProfileModel {
public:
    explicit MaskProfileModel(const MaskCounts& counts) : counts_(counts) {}
    // The value y and its derivatives (counts.Parameters() entries) at x.
    void operator()(float x, std::span<const float> a, float& y, std::span<float> dyda) const;
    float Value(float x, std::span<const float> a) const;

private:
    MaskCounts counts_;
};
