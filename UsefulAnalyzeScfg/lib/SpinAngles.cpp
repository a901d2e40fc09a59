/*
 * Bins the directions of spins about a chosen axis into a histogram per type and derives averages
 * from it. CountSpinAngles takes each spin through SpinAngleOf, which gives a cosine u and an
 * azimuth phi, and AngleBin, which maps both to bins. SpinAngleStatistics then works from the
 * counts alone, using bin centres instead of the original angles, so its results depend on the bin
 * widths. Both must be given the same bin numbers, because these fix the layout of the flat array.
 */
#include "UsefulAnalyzeScfg/SpinAngles.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;

// Shifts by one turn at most, which is enough for an atan2 result less an offset of up to 2 pi
// either way. An angle of 3 with offset -1 gives 4, which becomes about -2.283.
float IntoHalfTurn(float phi)
{
    if (phi < -kPi) return phi + 2 * kPi;
    if (phi > kPi) return phi - 2 * kPi;
    return phi;
}

// The count and the first two moments of the bin centres along one line of the histogram:
// weight(k) and centre(k) for k = 1..length.
struct LineMoments {
    double count = 0, first = 0, second = 0;
};

template <class Weight, class Centre>
LineMoments MomentsAlong(int length, Weight&& weight, Centre&& centre)
{
    LineMoments m;
    for (int k = 1; k <= length; ++k) {
        const double c = centre(k);
        m.count += weight(k);
        m.first += c * weight(k);
        m.second += c * c * weight(k);
    }
    return m;
}

}  // namespace

// The axis must have unit length, since 1 - az * az is taken as the square of its part across z,
// and u is a cosine only if the spin has unit length too. A type beyond the end of the offsets
// gets offset 0.
SpinAngle SpinAngleOf(const float* s, const AngleOptions& o, int type)
{
    const float ax = o.axis[0], ay = o.axis[1], az = o.axis[2];
    const float offset = type < static_cast<int>(o.offsets.size()) ? o.offsets[type] : 0.0f;
    const float along = ax * s[0] + ay * s[1] + az * s[2];
    // An axis along z needs its own branches: root would be 0 in the general formulas, and both
    // arguments of the general atan2 would vanish. Multiplying by az keeps the sense of rotation
    // about the axis when it points along -z.
    const bool alongZ = std::fabs(az) == 1.0f;
    SpinAngle a;
    if (o.zAxis) {
        a.u = along;
        if (!alongZ)
            a.phi = std::atan2(s[2] - az * along, ax * s[1] - ay * s[0]);  // no offset about a general axis
        else
            a.phi = IntoHalfTurn(std::atan2(az * s[1], s[0]) - offset);
    } else if (!alongZ) {
        // Here phi starts at the axis itself and u is measured along (ay, -ax, 0) / root,
        // perpendicular to both the axis and z. For the axis (1, 0, 0) and a spin along z, u is 0
        // and phi is pi / 2 before the offset.
        const float w = 1.0f - az * az;
        const float root = std::sqrt(w);
        a.u = (ay * s[0] - ax * s[1]) / root;
        a.phi = IntoHalfTurn(std::atan2((w * s[2] - az * (ax * s[0] + ay * s[1])) / root, along) - offset);
    } else {
        a.u = s[0];
        a.phi = IntoHalfTurn(std::atan2(az * s[1], along) - offset);
    }
    return a;
}

// Maps -1..1 to bins 1..bins. With 10 bins, 0 gives x = 5 and bin 6, while exactly 1 gives x = 10
// and is kept in bin 10.
int AngleBin(float value, int bins)
{
    const float x = (value + 1.0f) * static_cast<float>(bins) / 2.0f;
    if (!(x >= 0.0f)) return 1;  // below -1 (or not a number)
    if (!(x < static_cast<float>(bins))) return bins;
    return std::min(bins, static_cast<int>(x) + 1);
}

std::vector<int> CountSpinAngles(const AtomicConfiguration& spins, const AngleOptions& o)
{
    std::vector<int> h(static_cast<std::size_t>(spins.typeCount) * o.polarBins * o.azimuthBins, 0);
    int atom = 0;
    for (int t = 0; t < spins.typeCount; ++t)
        for (int k = 0; k < spins.atomsOfType[t]; ++k, ++atom) {
            const SpinAngle a = SpinAngleOf(&spins.coordinates[3 * static_cast<std::size_t>(atom)], o, t);
            const int i = AngleBin(a.u, o.polarBins), j = AngleBin(a.phi / kPi, o.azimuthBins);
            // The azimuth runs fastest, then the polar bin, then the type. With 10 polar and 20
            // azimuth bins the second type starts at index 200. The lambda H in
            // SpinAngleStatistics repeats this formula, so the two must change together.
            ++h[(static_cast<std::size_t>(t) * o.polarBins + i - 1) * o.azimuthBins + j - 1];
        }
    return h;
}

// The centre in cosine, not in angle: bin 1 of 10 is at -0.9.
float PolarCentre(int i, int bins) { return (static_cast<float>(i) - 0.5f) * 2.0f / static_cast<float>(bins) - 1.0f; }
float AzimuthCentre(int j, int bins)
{
    return (static_cast<float>(j) - 0.5f) * 360.0f / static_cast<float>(bins) - 180.0f;
}

AngleStatistics SpinAngleStatistics(const std::vector<int>& counts, int t, const AngleOptions& o)
{
    const int np = o.polarBins, na = o.azimuthBins;
    auto H = [&](int i, int j) {
        return static_cast<double>(counts[(static_cast<std::size_t>(t) * np + i - 1) * na + j - 1]);
    };
    AngleStatistics s;
    double total = 0, sumC = 0, sumC2 = 0;
    for (int i = 1; i <= np; ++i) {
        const LineMoments line =
            MomentsAlong(na, [&](int j) { return H(i, j); }, [&](int j) { return AzimuthCentre(j, na); });
        const double n = line.count;
        s.polarCount.push_back(n);
        // An empty bin gets -180, which no mean of bin centres can reach, so it stays
        // recognisable. The mean cosine below uses -1 in the same way.
        s.meanAzimuth.push_back(n >= 1 ? line.first / n : -180.0);
        s.meanSquareAzimuth.push_back(n >= 1 ? line.second / n : 0.0);
        const double c = PolarCentre(i, np);
        total += n;
        sumC += n * c;
        sumC2 += n * c * c;
    }
    // A type without atoms has nothing to average: 0.
    s.meanCos = total > 0 ? sumC / total : 0.0;
    s.meanSquareCos = total > 0 ? sumC2 / total : 0.0;
    double sumP = 0, sumP2 = 0;
    // The second pass runs across the first, over the polar bins at fixed azimuth. It meets the
    // same counts, so total is reused.
    for (int j = 1; j <= na; ++j) {
        const LineMoments line =
            MomentsAlong(np, [&](int i) { return H(i, j); }, [&](int i) { return PolarCentre(i, np); });
        const double m = line.count;
        s.azimuthCount.push_back(m);
        s.meanCosine.push_back(m >= 1 ? line.first / m : -1.0);
        s.meanSquareCosine.push_back(m >= 1 ? line.second / m : 0.0);
        const double phi = AzimuthCentre(j, na);
        sumP += m * phi;
        sumP2 += m * phi * phi;
    }
    s.meanPhi = total > 0 ? sumP / total : 0.0;
    s.meanSquarePhi = total > 0 ? sumP2 / total : 0.0;
    return s;
}
