// The path integrands against path lengths found by intersecting the incident and scattered
// rays with the circles, one point in the region of each kind; the limits, the helpers and
// the point weight against values worked by hand.
#include "reduction/CylinderCorrectionState.h"
#include "reduction/CylinderPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace {

// The tests compare the float path integrands with a double-precision reference built from nothing
// but ray and circle intersections. DiscLength gives one chord, and Transmission combines the
// chords of both rays into exp(-depth) r. The integrands take only r and phi, so a test first
// writes radii, coefficients, angle and layer count into the state that Corrections() shares, then
// calls them. That state outlives a test, so each one sets the values it depends on, and the
// weight tests put the default weight settings back at their end.
constexpr double kPi = 3.14159265358979;
constexpr double R1 = 1.0, R2 = 1.2, R3 = 2.0, R4 = 2.2, MuS = 0.7, MuC = 1.1, MuF = 0.5;

// Length inside the disc of radius R of the ray p + s d, s >= 0 (d a unit vector).
double DiscLength(double px, double py, double dx, double dy, double R)
{
    // Putting p + s d on the circle gives s = -pd -+ sqrt(disc). For p = (0.5, 0), d = (-1, 0), R
    // = 1: pd = -0.5, disc = 1, and the roots are -0.5 and 1.5.
    const double pd = px * dx + py * dy;
    const double disc = pd * pd - (px * px + py * py) + R * R;
    // The line misses the circle or only touches it, so there is no length, and the root below
    // never sees a negative number.
    if (disc <= 0) return 0;
    // The entry is held at 0 because the ray starts at p: for a point inside the disc only the
    // part ahead counts, 1.5 and not 2 in the example above.
    const double hi = -pd + std::sqrt(disc), lo = std::max(-pd - std::sqrt(disc), 0.0);
    // A disc wholly behind the point has both roots negative, so hi - lo is below 0 and must count
    // as nothing.
    return std::max(hi - lo, 0.0);
}

// exp(-sum mu L) r for the incident path (back along -x) and the scattered one (along t).
double Transmission(double r, double phi, double t, double muS, double muC, double muF)
{
    const double px = r * std::cos(phi), py = r * std::sin(phi);
    double depth = 0;
    // The beam travels along +x, so the incident path is traced from the point back along -x; the
    // scattered one leaves at angle t to the same axis.
    for (const auto& [dx, dy] : {std::pair{-1.0, 0.0}, std::pair{std::cos(t), std::sin(t)}}) {
        const double s = DiscLength(px, py, dx, dy, R1);
        // The can is the ring between R1 and R2, so its length is the chord of the outer circle
        // less the part in the sample. The furnace ring from R3 to R4 works the same way, and the
        // gap from R2 to R3 adds no depth.
        const double c = DiscLength(px, py, dx, dy, R2) - s;
        const double f = DiscLength(px, py, dx, dy, R4) - DiscLength(px, py, dx, dy, R3);
        depth += muS * s + muC * c + muF * f;
    }
    return std::exp(-depth) * r;
}

// The body that holds the scattering point, which decides from which layer count on the inner
// bodies attenuate.
enum class Family { Sample, Can, Furnace };

struct KindRow {
    std::string name;
    float (*kind)(float, float);
    Family family;
    double r, phi, t;
};
// GoogleTest prints a parameter through this function, found by its argument type; otherwise a
// failure would show the bytes of the row.
void PrintTo(const KindRow& row, std::ostream* out) { *out << row.name; }

class PathKinds : public ::testing::TestWithParam<KindRow> {};

TEST_P(PathKinds, MatchTheRayPathsAtEveryLayerCount)
{
    const KindRow& row = GetParam();
    CorrectionState& s = Corrections();
    s.r1 = R1;
    s.r2 = R2;
    s.r3 = R3;
    s.r4 = R4;
    s.muS = MuS;
    s.muC = MuC;
    s.muF = MuF;
    s.t = static_cast<float>(row.t);
    // A half-width of 5 is beyond R4 = 2.2, so the beam strip covers the whole cross-section.
    s.hw = 5;
    for (int layers = 1; layers <= 3; ++layers) {
        s.layerCount = layers;
        // which bodies count: the sample kind all; can kinds the sample from 2 layers on;
        // furnace kinds the can from 2 and the sample from 3
        double muS = MuS, muC = MuC;
        // A zero coefficient takes a body out of the depth while the geometry stays the same. A
        // furnace point with 2 layers, for example, keeps muC = 1.1 and muF = 0.5 but loses muS.
        if (row.family == Family::Can && layers < 2) muS = 0;
        if (row.family == Family::Furnace) {
            if (layers < 3) muS = 0;
            if (layers < 2) muC = 0;
        }
        const double expected = Transmission(row.r, row.phi, row.t, muS, muC, MuF);
        // The tolerance scales with r because the integrand carries r as a factor; what remains is
        // a bound on the error of the exponential in float.
        EXPECT_NEAR(row.kind(static_cast<float>(row.r), static_cast<float>(row.phi)), expected, 2e-6 * row.r)
            << "layerCount " << layers;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PathKinds,
    ::testing::Values(
        KindRow{"SamplePoint", PathS, Family::Sample, 0.5, 2.0, 1.0},
        KindRow{"SamplePointBackwards", PathS, Family::Sample, 0.9, 5.5, kPi},
        KindRow{"CanPointNeitherLineCrossesTheSample", PathC0, Family::Can, 1.1, kPi / 2, 0.3},
        KindRow{"CanPointScatteredLineCrossesTheSample", PathC1, Family::Can, 1.1, 2.5, 0.3},
        KindRow{"CanPointBothLinesCrossTheSample", PathC2, Family::Can, 1.1, 6.0, 2.8},
        KindRow{"FurnaceUpstreamBackwards", PathF00, Family::Furnace, 2.1, kPi + 0.2, kPi},
        KindRow{"FurnaceUpstreamScatteredThroughTheGap", PathF01, Family::Furnace, 2.1, kPi - 0.7, 0.0},
        KindRow{"FurnaceUpstreamScatteredThroughTheCan", PathF02, Family::Furnace, 2.1, kPi - 0.52, 0.0},
        KindRow{"FurnaceUpstreamScatteredThroughTheSample", PathF03, Family::Furnace, 2.1, kPi - 0.3, 0.0},
        KindRow{"FurnaceIncidentThroughTheGap", PathF10, Family::Furnace, 2.1, 0.7, kPi / 2},
        KindRow{"FurnaceBothThroughTheGap", PathF11, Family::Furnace, 2.1, 2 * kPi - 0.7, kPi / 2},
        KindRow{"FurnaceIncidentThroughTheCan", PathF20, Family::Furnace, 2.1, 0.52, kPi / 2},
        KindRow{"FurnaceIncidentCanScatteredGap", PathF21, Family::Furnace, 2.1, 2 * kPi - 0.52, kPi / 2},
        KindRow{"FurnaceBothThroughTheCanBackwards", PathF22, Family::Furnace, 2.1, 2 * kPi - 0.52, kPi},
        KindRow{"FurnaceIncidentThroughTheSample", PathF30, Family::Furnace, 2.1, 0.3, kPi / 2},
        KindRow{"FurnaceIncidentSampleScatteredGap", PathF31, Family::Furnace, 2.1, 2 * kPi - 0.45, kPi / 2},
        KindRow{"FurnaceBothThroughTheSampleBackwards", PathF33, Family::Furnace, 2.1, 2 * kPi - 0.2, kPi}),
    [](const ::testing::TestParamInfo<KindRow>& info) { return info.param.name; });

TEST(PathKinds, ALineThatMissesACircleHasNoChordThere)
{
    // F22 straight back: Lc = 4 h2(e), Lf = 2 h4(e) - 4 h3(e) + 2 r cos phi
    CorrectionState& s = Corrections();
    s.r1 = R1, s.r2 = R2, s.r3 = R3, s.r4 = R4, s.muS = MuS, s.muC = MuC, s.muF = MuF;
    s.t = kCorrectionPi;
    s.layerCount = 2;
    const double r = 2.1, phi = 2 * kPi - 0.52, y = r * std::sin(phi);
    const auto h = [&](double R) { return std::sqrt(std::max(R * R - y * y, 0.0)); };
    // At t = pi both rays run along -x, so each length counts twice. One path crosses the can over
    // 2 h(R2), as |y| = 1.04 misses the sample, and the furnace over h(R4) + r cos(phi) - 2 h(R3).
    const double expected = std::exp(-(MuC * 4 * h(R2) + MuF * (2 * h(R4) - 4 * h(R3) + 2 * r * std::cos(phi)))) * r;
    EXPECT_NEAR(PathF22(static_cast<float>(r), static_cast<float>(phi)), expected, 2e-6 * r);
    // F11 evaluated where its lines miss the can: the same value as without the can
    s.t = kCorrectionPi / 2;
    const float a = PathF11(2.1f, static_cast<float>(2 * kPi - 0.7));
    s.muC = 0;
    // Both lines pass the can, at |y| = 1.35 and x = 1.61 against R2 = 1.2. Its chord must be
    // exactly 0, so muC cannot change a bit of the result; a NaN from a negative root would fail
    // too, being unequal to itself.
    EXPECT_EQ(PathF11(2.1f, static_cast<float>(2 * kPi - 0.7)), a);
}

struct LimitRow {
    std::string name;
    float (*limit)(float);
    float r;
    double value;
};
void PrintTo(const LimitRow& row, std::ostream* out) { *out << row.name; }

class AngleLimits : public ::testing::TestWithParam<LimitRow> {};

TEST_P(AngleLimits, MeetTheirLines)
{
    const LimitRow& row = GetParam();
    CorrectionState& s = Corrections();
    s.r1 = 1, s.r2 = 1.2f, s.r3 = 2, s.r4 = 2.2f, s.hw = 1.5f, s.t = 0.6f;
    const float value = row.limit(row.r);
    // NaN is near no number, so a row that expects it needs its own branch.
    if (std::isnan(row.value)) EXPECT_TRUE(std::isnan(value)) << value;
    else EXPECT_NEAR(value, row.value, 2e-6);
}

// The angles at which a circle of radius r meets the lines at distance R from the axis, from r
// sin(angle) = R. The first three are for r = 2, so a12 = pi/6; the last is for r = 2.1. They hold
// only for the radii and hw set in the test above.
const double a12 = std::asin(1 / 2.0), a22 = std::asin(1.2 / 2.0), h2 = std::asin(1.5 / 2.0), f = std::asin(2 / 2.1);

// Angles are compared without reducing them by a turn: DownstreamCanLower is expected as 2 pi -
// a22 but DownstreamSampleLower as -a12. The row at r = 1 has the ratio 1, the last with an angle;
// the NaN row has 1.2 / 1.1, beyond it.
INSTANTIATE_TEST_SUITE_P(
    Rows, AngleLimits,
    ::testing::Values(LimitRow{"HalfPlaneStart", HalfPlaneStart, 2, kPi / 2 + 0.3},
                      LimitRow{"HalfPlaneEnd", HalfPlaneEnd, 2, 3 * kPi / 2 + 0.3},
                      LimitRow{"ScatteredShadowEnter", ScatteredShadowEnter, 2, 0.6 + kPi - a12},
                      LimitRow{"ScatteredShadowLeave", ScatteredShadowLeave, 2, 0.6 + kPi + a12},
                      LimitRow{"IncidentShadowEnter", IncidentShadowEnter, 2, 2 * kPi - a12},
                      LimitRow{"IncidentShadowAtTheSampleEdge", IncidentShadowEnter, 1, 2 * kPi - kPi / 2},
                      LimitRow{"UpstreamBeamUpper", UpstreamBeamUpper, 2, kPi - h2},
                      LimitRow{"UpstreamBeamLower", UpstreamBeamLower, 2, kPi + h2},
                      LimitRow{"DownstreamBeamUpper", DownstreamBeamUpper, 2, h2},
                      LimitRow{"DownstreamBeamLower", DownstreamBeamLower, 2, 2 * kPi - h2},
                      LimitRow{"UpstreamCanUpper", UpstreamCanUpper, 2, kPi - a22},
                      LimitRow{"UpstreamSampleUpper", UpstreamSampleUpper, 2, kPi - a12},
                      LimitRow{"DownstreamCanUpper", DownstreamCanUpper, 2, a22},
                      LimitRow{"DownstreamSampleUpper", DownstreamSampleUpper, 2, a12},
                      LimitRow{"DownstreamCanLower", DownstreamCanLower, 2, 2 * kPi - a22},
                      LimitRow{"FurnaceInnerLeft", FurnaceInnerLeft, 2.1f, 3 * kPi / 2 - f},
                      LimitRow{"FurnaceInnerRight", FurnaceInnerRight, 2.1f, 3 * kPi / 2 + f},
                      LimitRow{"TwoPi", TwoPi, 2, 2 * kPi},
                      LimitRow{"HalfPlaneOppositeStart", HalfPlaneOppositeStart, 2, 0.3 - kPi / 2},
                      LimitRow{"DownstreamSampleLower", DownstreamSampleLower, 2, -a12},
                      LimitRow{"ScatteredShadowBehind", ScatteredShadowBehind, 2, 0.6 - kPi + a12},
                      LimitRow{"InsideTheCircleOfTheRatio", DownstreamCanUpper, 1.1f, NAN}),
    [](const ::testing::TestParamInfo<LimitRow>& info) { return info.param.name; });

TEST(PathHelpers, MatchTheirDefinitions)
{
    Corrections().hw = 0.5f;
    EXPECT_NEAR(AsinAtan(0.5f), kPi / 6, 1e-6);
    EXPECT_NEAR(AsinAtan(1.0f), kPi / 2, 1e-6);
    EXPECT_NEAR(AcosAtan(0.5f), kPi / 3, 1e-6);
    EXPECT_NEAR(HalfChord(2, 2, static_cast<float>(kPi / 6)), std::sqrt(3.0), 1e-6);
    // The line at height 2 misses the circle of radius 0.5: 0.25 - 4 is negative and must give
    // exactly 0.
    EXPECT_EQ(HalfChord(0.5f, 2, static_cast<float>(kPi / 2)), 0.0f);
    EXPECT_NEAR(HalfChordScattered(2, 2, static_cast<float>(kPi / 2), static_cast<float>(kPi / 3)), std::sqrt(3.0),
                1e-6);
    EXPECT_NEAR(ProjectionDifference(2, 0, static_cast<float>(kPi / 2)), -2.0, 1e-6);
    // The edge belongs to the beam: 1.0 sin(pi/6) = 0.5 equals hw and counts, while 1.01 gives
    // 0.505 and does not.
    EXPECT_EQ(InBeamFlag(static_cast<float>(kPi / 6), 1.0f), 1);
    EXPECT_EQ(InBeamFlag(static_cast<float>(kPi / 6), 1.01f), 0);
}

struct WeightRow {
    std::string name;
    bool on;
    float d, r, phi, t;
    double weight;
};
void PrintTo(const WeightRow& row, std::ostream* out) { *out << row.name; }

class BeamWeights : public ::testing::TestWithParam<WeightRow> {};

TEST_P(BeamWeights, AreTheWindowOverlap)
{
    const WeightRow& row = GetParam();
    CorrectionState& s = Corrections();
    s.hw = 1.0f;
    // The values are assigned by position, so reordering the members of BeamWeightSettings would
    // change what these rows test.
    s.weight = {row.on, row.d, 0.0f, 100.0f, 10.0f, 10.0f, 0.1f, 0.05f, 2.0f};
    EXPECT_NEAR(BeamWeight(row.r, row.phi, row.t), row.weight, 2e-6);
    // The expectation above does not leave the test when it fails, so the weight is put back in
    // either case.
    s.weight = BeamWeightSettings{};
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BeamWeights,
    ::testing::Values(WeightRow{"SwitchedOff", false, 0, 0.5f, 0.3f, 0.3f, 1.0},
                      // along the scattered direction x = 0: overlap 2 min(delta) / P
                      WeightRow{"OnTheScatteredLine", true, 0, 0.5f, 0.3f, 0.3f, 0.05},
                      WeightRow{"OutsideTheBeam", true, 0, 3.0f, 1.0f, 1.0f, 0.0},
                      // shifted by d = 0.5 along alpha = 0 onto the axis point (0.5, 0): x = 0
                      WeightRow{"ShiftedOntoTheScatteredLine", true, 0.5f, 1e-30f, 0.0f, 0.0f, 0.05}),
    [](const ::testing::TestParamInfo<WeightRow>& info) { return info.param.name; });

TEST(WindowOverlap, IsTheCommonPartOfTheTwoWindows)
{
    CorrectionState& s = Corrections();
    s.weight = {true, 0, 0, 100, 10, 5, 0.1f, 0.05f, 2.0f};
    // a1 = asin(0.1) - 0.1, a2 = asin(0.2) - 0.05: overlap [a2, a1 + 0.2]
    const double a1 = std::asin(0.1) - 0.1, a2 = std::asin(0.2) - 0.05;
    // The first window ends at 0.2002 and the second starts at 0.1514, so 0.0488 is common and the
    // result is 0.0244.
    EXPECT_NEAR(WindowOverlap(1.0f), (a1 + 0.2 - a2) / 2, 1e-6);
    // far apart: nothing
    s.weight = {true, 0, 0, 100, 10, 5, 0.01f, 0.01f, 2.0f};
    // The windows are centred on asin(0.3) = 0.305 and asin(0.6) = 0.644 with half-widths of 0.01.
    // The negative difference must be cut to exactly 0.
    EXPECT_EQ(WindowOverlap(3.0f), 0.0f);
    s.weight = BeamWeightSettings{};
}

}  // namespace
