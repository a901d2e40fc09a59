#include "reduction/MaskProfileModel.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

std::size_t Index(int i) { return static_cast<std::size_t>(i); }

SlitTable MakeSlits()
{
    SlitTable t;
    for (int k = 1; k <= kMaskSlits; ++k) {
        const float c = static_cast<float>(2 * k), r = c - 30.0f;
        t.centre[Index(k - 1)] = c;
        t.parallax[Index(k - 1)] = r == 0 ? 0.0f : r / std::sqrt(r * r + 10000.0f);
    }
    return t;
}

}  // namespace

const SlitTable& Slits()
{
    static const SlitTable table = MakeSlits();
    return table;
}

void MaskProfileModel::operator()(float x, std::span<const float> a, float& y, std::span<float> dyda) const
{
    const MaskCounts& n = counts_;
    const SlitTable& slits = Slits();
    const float amp = a[0], chm = a[1];
    const float l1 = a[Index(n.FirstL())], l2 = a[Index(n.FirstL() + 1)], l3 = a[Index(n.FirstL() + 2)];
    const float d = 1.0f - l3 * x;
    const float u = (l1 * x - l2) / d;
    float g = 0, dChm = 0, dL1 = 0, dL2 = 0, dL3 = 0;
    std::array<float, 6> dW{};
    for (int k = 0; k < kMaskSlits; ++k) {
        const float c = slits.centre[Index(k)], s = slits.parallax[Index(k)];
        const float dk = u - c - chm * s;
        if (!(std::fabs(dk) < 3.0f)) continue;
        const float r = c - 30.0f;
        float wk = 0, power = 1;
        for (int i = 0; i <= n.nsp; ++i) {
            wk += a[Index(n.FirstW() + i)] * power;
            power *= r;
        }
        const float t = dk / wk;
        const float gk = std::exp(-t * t / 2.0f) / wk;
        const float hk = gk * t / wk;
        g += gk;
        dChm += hk * s;
        dL1 -= hk * x / d;
        dL2 += hk / d;
        dL3 -= hk * u * x / d;
        power = 1;
        for (int i = 0; i <= n.nsp; ++i) {
            dW[Index(i)] += (t * t - 1.0f) * gk / wk * power;
            power *= r;
        }
    }
    y = amp * g;
    float power = 1;
    for (int i = 0; i <= n.nbp; ++i) {
        y += a[Index(n.FirstB() + i)] * power;
        if (!dyda.empty()) dyda[Index(n.FirstB() + i)] = power;
        power *= x;
    }
    if (dyda.empty()) return;
    dyda[0] = g;
    dyda[1] = amp * dChm;
    dyda[Index(n.FirstL())] = amp * dL1;
    dyda[Index(n.FirstL() + 1)] = amp * dL2;
    dyda[Index(n.FirstL() + 2)] = amp * dL3;
    for (int i = 3; i < n.nlp; ++i) dyda[Index(n.FirstL() + i)] = 0;
    for (int i = 0; i <= n.nsp; ++i) dyda[Index(n.FirstW() + i)] = amp * dW[Index(i)];
}

float MaskProfileModel::Value(float x, std::span<const float> a) const
{
    float y = 0;
    (*this)(x, a, y, {});
    return y;
}
