// CylinderCorrections against attenuation factors computed independently (one-dimensional
// chord integrals at 0 and 180 degrees, direct integration in beam coordinates elsewhere:
// tests/fixtures/reduction/absorption/generate.py), against the exact value 1 without
// attenuation, and its refusals of geometries its regions do not cover.
#include "reduction/CylinderCorrectionState.h"
#include "fileio_WIN/Format.h"
#include "reduction/CylinderCorrections.h"
#include "tests/reduction/AbsorptionFixtures.h"
#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979;

// Brace-initialised by position in the rows below, so the field order matters. Judged by the stop
// messages, r1 is the sample radius, r2 the outer radius of the can, r3 and r4 the furnace radii
// and sw the full beam width; a zero radius r2, r3 or r4 leaves that body out.
struct Geometry {
    float r1, r2, r3, r4, sw, muS, muC, muF;
};

// The six factors and the two returned coefficients.
struct Factors {
    // Passed by reference: they go in as the coefficients of the geometry and come back as 0 for a
    // body that is absent.
    float muC, muF;
    std::array<float, 6> a;  // aSample aCan aCanSample aFurnaceAll aFurnaceCan aFurnace
};

Factors Corrected(float tth, const Geometry& g)
{
    // Works on copies of the two coefficients, so the caller's geometry can be used again for the
    // next angle. The factors start at 0, which no test here accepts as a result.
    Factors f{g.muC, g.muF, {}};
    CylinderCorrections(tth, g.r1, g.r2, g.r3, g.r4, g.sw, g.muS, f.muC, f.muF, f.a[0], f.a[1], f.a[2], f.a[3], f.a[4],
                        f.a[5]);
    return f;
}

class CylinderReference : public ::testing::TestWithParam<AbsorptionCase> {};

TEST_P(CylinderReference, AgreesWithTheDirectIntegration)
{
    const AbsorptionCase& c = GetParam();
    // Row 0 holds the eight geometry values in the order of Geometry; each later row holds an
    // angle in degrees followed by the six expected factors.
    const auto& p = c.rows[0];
    const Geometry g{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
                     static_cast<float>(p[3]), static_cast<float>(p[4]), static_cast<float>(p[5]),
                     static_cast<float>(p[6]), static_cast<float>(p[7])};
    for (std::size_t k = 1; k < c.rows.size(); ++k) {
        const auto& row = c.rows[k];
        const Factors f = Corrected(static_cast<float>(row[0] * kPi / 180), g);
        for (std::size_t j = 0; j < 6; ++j) {
            // NaN marks a factor without a reference value. It has to be skipped, because a
            // comparison with NaN would fail whatever was computed.
            if (std::isnan(row[j + 1])) continue;
            EXPECT_NEAR(f.a[j], row[j + 1], 3e-4) << "2theta " << row[0] << " factor " << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CylinderReference, ::testing::ValuesIn(AbsorptionCases("cylinder_cases.txt")),
                         [](const ::testing::TestParamInfo<AbsorptionCase>& info) { return info.param.name; });

// The suite above runs whatever the fixture file yields, so a lost case would go unnoticed without
// this count.
TEST(CylinderReference, EveryCaseIsThere) { EXPECT_EQ(AbsorptionCases("cylinder_cases.txt").size(), 6u); }

struct UnitRow {
    std::string name;
    Geometry g;
    double tolerance = 1e-4;
};
void PrintTo(const UnitRow& row, std::ostream* out) { *out << row.name; }

class WithoutAttenuation : public ::testing::TestWithParam<UnitRow> {};

// With all coefficients 0 the exact factor is 1 at every angle, so any deviation is the error of
// the numerical integration alone.
TEST_P(WithoutAttenuation, EveryFactorIsOne)
{
    for (const double degrees : {0.0, 17.0, 45.0, 90.0, 133.0, 180.0}) {
        const Factors f = Corrected(static_cast<float>(degrees * kPi / 180), GetParam().g);
        for (std::size_t j = 0; j < 6; ++j) EXPECT_NEAR(f.a[j], 1.0, GetParam().tolerance) << degrees << " degrees, factor " << j;
    }
}

// The rows differ in where the half-width sw/2 falls: 0.6 is outside a can of 0.45, 0.5 equals the
// sample radius, 0.45 lies between the radii 0.4 and 0.5, and 0.15 is inside the sample.
INSTANTIATE_TEST_SUITE_P(
    Rows, WithoutAttenuation,
    ::testing::Values(UnitRow{"SampleWideBeam", {0.5f, 0, 0, 0, 1.2f, 0, 0, 0}},
                      UnitRow{"SampleAndCanWideBeam", {0.4f, 0.45f, 0, 0, 1.2f, 0, 0, 0}},
                      UnitRow{"AllThreeWideBeam", {0.4f, 0.45f, 1.0f, 1.05f, 1.2f, 0, 0, 0}},
                      UnitRow{"BeamAsWideAsTheSample", {0.5f, 0, 0, 0, 1.0f, 0, 0, 0}},
                      // A narrow beam: the radial range is split where the arcs change form (one
                      // rule across r = hw would give 0.989); the arc length still has a
                      // square-root edge there, worth about 1e-4 to the rule.
                      UnitRow{"SampleNarrowBeam", {0.5f, 0, 0, 0, 0.4f, 0, 0, 0}, 3e-4},
                      UnitRow{"BeamBetweenSampleAndCan", {0.4f, 0.5f, 0, 0, 0.9f, 0, 0, 0}, 3e-4},
                      UnitRow{"BeamNarrowerThanSampleWithCan", {0.4f, 0.5f, 0, 0, 0.3f, 0, 0, 0}, 3e-4}),
    [](const ::testing::TestParamInfo<UnitRow>& info) { return info.param.name; });

TEST(CylinderCorrections, ANegativeAngleGivesTheFactorsOfItsMagnitude)
{
    // One geometry with a furnace and a beam covering the can, one without a furnace and with
    // half-width 0.25 inside the sample of 0.4. Equality is exact, so the sign may not leave even
    // a rounding difference.
    for (const Geometry& g : {Geometry{0.4f, 0.45f, 1.0f, 1.05f, 1.2f, 1.0f, 2.0f, 0.8f},
                              Geometry{0.4f, 0.5f, 0, 0, 0.5f, 0.8f, 1.5f, 0}}) {
        for (const float tth : {0.4f, 1.9f, 3.0f}) {
            const Factors plus = Corrected(tth, g), minus = Corrected(-tth, g);
            for (std::size_t j = 0; j < 6; ++j) EXPECT_EQ(minus.a[j], plus.a[j]) << tth << " factor " << j;
        }
    }
}

TEST(CylinderCorrections, AbsentBodiesGetNoCoefficientAndFactorsOfOne)
{
    // A body counts as absent when its outer radius is below its inner one: 0.3 < 0.5 for the can,
    // 1.0 < 2.0 for the furnace. The coefficients 5 and 7 must then have no effect.
    const Factors f = Corrected(1.0f, Geometry{0.5f, 0.3f, 2.0f, 1.0f, 1.2f, 1.0f, 5.0f, 7.0f});
    EXPECT_EQ(f.muC, 0.0f);
    EXPECT_EQ(f.muF, 0.0f);
    for (std::size_t j = 1; j < 6; ++j) EXPECT_EQ(f.a[j], 1.0f) << j;
    // the sample alone, as without the absent coefficients
    const Factors alone = Corrected(1.0f, Geometry{0.5f, 0, 0, 0, 1.2f, 1.0f, 0, 0});
    EXPECT_EQ(f.a[0], alone.a[0]);
    // Makes sure the sample does attenuate, so that the equality above does not merely compare two
    // ones.
    EXPECT_LT(f.a[0], 1.0f);
}

TEST(CylinderCorrections, FurnaceFactorsAreTheQuadraticThroughZeroRightAngleAndBack)
{
    const Geometry g{0.4f, 0.45f, 1.0f, 1.05f, 1.2f, 1.0f, 2.0f, 0.8f};
    const Factors y0 = Corrected(0.0f, g), yh = Corrected(static_cast<float>(kPi / 2), g), yp = Corrected(static_cast<float>(kPi), g);
    // The angles avoid 0, pi/2 and pi, where the quadratic would match trivially.
    for (const double x : {0.3, 1.1, 2.5}) {
        const Factors f = Corrected(static_cast<float>(x), g);
        for (std::size_t j = 3; j < 6; ++j) {
            // Lagrange form through (0, y0), (pi/2, yh), (pi, yp)
            const double h = kPi / 2;
            // The middle term is negative because its denominator is h (h - pi) = -h^2. At x = h
            // the outer terms vanish and it gives -yh h (-h) / h^2 = yh.
            const double expected = y0.a[j] * (x - h) * (x - kPi) / (h * kPi) - yh.a[j] * x * (x - kPi) / (h * h) +
                                    yp.a[j] * x * (x - h) / (kPi * h);
            EXPECT_NEAR(f.a[j], expected, 2e-6) << x << " factor " << j;
        }
    }
    // The last call asked for 2.5, yet the shared state holds the right angle. The tolerance
    // leaves room for pi/2 rounded to float, about 4e-8 off.
    EXPECT_NEAR(Corrections().t, kPi / 2, 1e-7);  // the last angle in use
}

struct StopRow {
    std::string name;
    Geometry g;
    std::string message;
};
void PrintTo(const StopRow& row, std::ostream* out) { *out << row.name; }

class IncompatibleGeometry : public ::testing::TestWithParam<StopRow> {};

TEST_P(IncompatibleGeometry, StopsWithTheBlockAndItsMessage)
{
    const StopRow& row = GetParam();
    TempDirectory directory;
    const StopResult stop = CaptureStop(directory, [&] { Corrected(0.5f, row.g); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.status, 1);
    const std::string block = FormatToString("(/10X,'The following parameters are not compatible with the present "
                                             "programme:'/14X,'r1=',E12.5/14X,'r2=',E12.5/14X,'r3=',E12.5/14X,'r4=',"
                                             "E12.5/4X,'sw=',E12.5/)",
                                             row.g.r1, row.g.r2, row.g.r3, row.g.r4, row.g.sw);
    // rfind from position 0 is a starts-with test: nothing may be printed before the block, and
    // the message must follow it directly.
    EXPECT_EQ(stop.output.rfind(block + "\n " + row.message + "\n", 0), 0u) << stop.output;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IncompatibleGeometry,
    ::testing::Values(
        StopRow{"BeamWiderThanTheFurnaceBore", {0.4f, 0.45f, 0.5f, 0.52f, 1.2f, 1, 1, 1},
                "The beam is wider than the furnace i.d."},
        StopRow{"FurnaceWallThickerThanTheSample", {0.4f, 0.45f, 1.0f, 1.2f, 1.2f, 1, 1, 1}, "r4**2-r3**2 > r1**2"},
        StopRow{"FurnaceBoreTooCloseToTheCan", {0.4f, 0.45f, 0.7f, 0.75f, 1.2f, 1, 1, 1}, "r3**2-r2**2 < (sw/2)**2"},
        StopRow{"FurnaceWithABeamNarrowerThanTheCan", {0.4f, 0.5f, 1.0f, 1.05f, 0.9f, 1, 1, 1},
                "The beam is narrower than the can o.d.: with a furnace sw/2 >= r2"},
        StopRow{"FurnaceWithABeamNarrowerThanTheSample", {0.4f, 0, 1.0f, 1.05f, 0.7f, 1, 1, 1},
                "The beam is narrower than the can o.d.: with a furnace sw/2 >= r2"},
        StopRow{"FurnaceBoreInsideTheCan", {0.4f, 0.5f, 0.45f, 0.6f, 1.0f, 1, 1, 1},
                "The furnace i.d. r3 is smaller than the outer radius of the can"},
        StopRow{"ZeroSampleRadius", {0.0f, 0.45f, 0, 0, 1.2f, 1, 1, 1}, "The sample radius r1 must be greater than 0"},
        StopRow{"NegativeBeamWidth", {0.4f, 0.45f, 0, 0, -1.0f, 1, 1, 1}, "The beam width sw must be greater than 0"},
        StopRow{"ZeroBeamWidth", {0.4f, 0.45f, 0, 0, 0.0f, 1, 1, 1}, "The beam width sw must be greater than 0"},
        StopRow{"NotANumber", {0.4f, NAN, 0, 0, 1.2f, 1, 1, 1}, "The parameters must be finite numbers"}),
    [](const ::testing::TestParamInfo<StopRow>& info) { return info.param.name; });

TEST(IncompatibleGeometry, TheBlockShowsTheValuesAsPassed)
{
    // no can: the effective r2 is r1 x 1.000001, but the block shows 0
    TempDirectory directory;
    const StopResult stop = CaptureStop(directory, [&] { Corrected(0.5f, Geometry{0.4f, 0, 0.5f, 0.6f, 1.2f, 1, 1, 1}); });
    // Spelled out literally, so the layout is checked without relying on FormatToString, which
    // builds the expected block in the test above.
    EXPECT_NE(stop.output.find("\n          The following parameters are not compatible with the present programme:\n"
                               "              r1= 0.40000E+00\n              r2= 0.00000E+00\n"
                               "              r3= 0.50000E+00\n              r4= 0.60000E+00\n"
                               "    sw= 0.12000E+01\n\n The beam is wider than the furnace i.d.\n"),
              std::string::npos)
        << stop.output;
}

}  // namespace
