// AnnulusAttenuation against a direct integration in beam coordinates with separate incident
// and scattered coefficients (tests/fixtures/reduction/absorption/generate.py), and its edge
// cases.
#include "reduction/AbsorptionAnnulus.h"
#include "tests/reduction/AbsorptionFixtures.h"
#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979;

// Three different start values that no attenuation factor would take, so an output that was not
// written can be told from a result.
struct Outputs {
    float sample = -7, annulus = -8, withSample = -9;
};

// Takes the angle t in radians and gathers the three output arguments in one value. The routine
// gets the start values of Outputs, which stay visible when it refuses its input.
Outputs Attenuate(float t, float R1, float R2, float ai, float ao, float si, float so)
{
    Outputs out;
    AnnulusAttenuation(t, R1, R2, ai, ao, si, so, out.sample, out.annulus, out.withSample);
    return out;
}

class AnnulusReference : public ::testing::TestWithParam<AbsorptionCase> {};

TEST_P(AnnulusReference, AgreesWithTheDirectIntegration)
{
    const AbsorptionCase& c = GetParam();
    // The first row of a case holds the six parameters in the order of Attenuate: R1, R2, ai, ao,
    // si, so. They are narrowed to float, the type the routine takes.
    std::vector<float> p(c.rows[0].begin(), c.rows[0].end());
    // Each later row is one angle in degrees followed by the expected sample, annulus and
    // withSample factors.
    for (std::size_t k = 1; k < c.rows.size(); ++k) {
        const auto& row = c.rows[k];
        const Outputs out = Attenuate(static_cast<float>(row[0] * kPi / 180), p[0], p[1], p[2], p[3], p[4], p[5]);
        EXPECT_NEAR(out.sample, row[1], 3e-4) << row[0] << " degrees";
        EXPECT_NEAR(out.annulus, row[2], 3e-4) << row[0] << " degrees";
        EXPECT_NEAR(out.withSample, row[3], 3e-4) << row[0] << " degrees";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AnnulusReference, ::testing::ValuesIn(AbsorptionCases("annulus_cases.txt")),
                         [](const ::testing::TestParamInfo<AbsorptionCase>& info) { return info.param.name; });

// A fixture that cannot be opened yields an empty list, which would leave the comparison above
// without rows to check; the fixed count catches that.
TEST(AnnulusReference, EveryCaseIsThere) { EXPECT_EQ(AbsorptionCases("annulus_cases.txt").size(), 3u); }

TEST(AnnulusAttenuation, WithoutSampleAttenuationBothAnnulusFactorsAreEqual)
{
    // Only si and so are zero, so the sample factor is exactly 1 while the annulus, with 1.5 and
    // 1.0, still attenuates.
    const Outputs out = Attenuate(1.2f, 0.4f, 0.5f, 1.5f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(out.sample, 1.0f);
    EXPECT_EQ(out.withSample, out.annulus);
    EXPECT_LT(out.annulus, 1.0f);
}

TEST(AnnulusAttenuation, WithoutAnyAttenuationEveryFactorIsOne)
{
    // The angles run in radians from straight through to straight back, so both limits are
    // covered.
    for (const float t : {0.0f, 0.7f, 1.6f, 3.1415927f}) {
        const Outputs out = Attenuate(t, 0.3f, 0.6f, 0, 0, 0, 0);
        EXPECT_NEAR(out.annulus, 1.0, 1e-4) << t;
        EXPECT_NEAR(out.withSample, 1.0, 1e-4) << t;
    }
}

TEST(AnnulusAttenuation, EqualRadiiLeaveTheAnnulusFactorsAtOne)
{
    // Equal radii are valid and mean a shell without thickness: its coefficients 1.5 and 1.0 have
    // no path to act on, while the sample still attenuates.
    const Outputs out = Attenuate(0.8f, 0.5f, 0.5f, 1.5f, 1.0f, 0.8f, 1.2f);
    EXPECT_EQ(out.annulus, 1.0f);
    EXPECT_EQ(out.withSample, 1.0f);
    EXPECT_LT(out.sample, 1.0f);
}

TEST(AnnulusAttenuation, AnOuterRadiusBelowTheInnerOneIsRefusedAndLeavesTheOutputs)
{
    // Has to exist before the call, or the message would not be captured.
    ConsoleCapture console;
    const Outputs out = Attenuate(0.8f, 0.5f, 0.4f, 1.5f, 1.0f, 0.8f, 1.2f);
    EXPECT_EQ(console.Screen(), "\n R2 must be equal to, or larger than, R1\n");
    // The start values of Outputs must all survive, which shows that the refusal comes before any
    // output is written.
    EXPECT_EQ(out.sample, -7.0f);
    EXPECT_EQ(out.annulus, -8.0f);
    EXPECT_EQ(out.withSample, -9.0f);
}

TEST(AnnulusAttenuation, StraightThroughThePartsBehindTheSampleVanish)
{
    // at t = 0 the scattered and incident shadows coincide; the result is the one of a
    // t slightly above 0
    const Outputs zero = Attenuate(0.0f, 0.4f, 0.5f, 1.5f, 1.0f, 0.8f, 1.2f);
    const Outputs near = Attenuate(1e-3f, 0.4f, 0.5f, 1.5f, 1.0f, 0.8f, 1.2f);
    EXPECT_NEAR(zero.annulus, near.annulus, 2e-4);
    EXPECT_NEAR(zero.withSample, near.withSample, 2e-4);
}

}  // namespace
