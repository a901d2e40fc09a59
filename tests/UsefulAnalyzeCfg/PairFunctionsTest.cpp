// The neutron-weighted structure factor from the partial transforms, against values worked
// by hand.
#include "UsefulAnalyzeCfg/PairFunctions.h"

#include <gtest/gtest.h>

namespace {

struct FactorCase {
    const char* name;
    PartialTable transforms;
    std::vector<float> weights;
    float meanLength;
    std::vector<float> f, normalised;
};

class TotalStructureFactorCases : public testing::TestWithParam<FactorCase> {};

TEST_P(TotalStructureFactorCases, WeightedSumAndNormalisedForm)
{
    const FactorCase& c = GetParam();
    const StructureFactors s = TotalStructureFactor(c.transforms, c.weights, c.meanLength);
    ASSERT_EQ(s.f.size(), c.f.size());
    ASSERT_EQ(s.normalised.size(), c.normalised.size());
    for (std::size_t i = 0; i < c.f.size(); ++i) {
        EXPECT_FLOAT_EQ(s.f[i], c.f[i]) << "point " << i;
        EXPECT_FLOAT_EQ(s.normalised[i], c.normalised[i]) << "point " << i;
    }
}

// Two partials, W = 0.25 and 0.5, <b> = 0.5: F = 0.25 A1 + 0.5 A2, S = 1 + F / 0.25.
// One type of length 2 with all atoms of that type: W = 4 = <b>^2, so S(Q) = 1 + (A - 1).
const FactorCase kFactorCases[] = {
    {"TwoPartials", {{1.0f, -2.0f}, {0.5f, 4.0f}}, {0.25f, 0.5f}, 0.5f, {0.5f, 1.5f}, {3.0f, 7.0f}},
    {"OneTypeGivesItsOwnTransform", {{-0.5f, 0.0f, 0.25f}}, {4.0f}, 2.0f, {-2.0f, 0.0f, 1.0f}, {0.5f, 1.0f, 1.25f}},
    {"NoPartialsNoPoints", {}, {}, 1.0f, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TotalStructureFactorCases, testing::ValuesIn(kFactorCases),
                         [](const testing::TestParamInfo<FactorCase>& info) { return std::string(info.param.name); });

TEST(TotalStructureFactor, WeightsOfOneTypeMakeTheNormalisedFormTheTransform)
{
    const std::vector<float> weights = NeutronWeights({10}, {0.6f});
    const StructureFactors s = TotalStructureFactor({{0.2f, -0.4f}}, weights, 0.6f);
    EXPECT_NEAR(s.normalised[0], 1.2f, 1e-6);
    EXPECT_NEAR(s.normalised[1], 0.6f, 1e-6);
}

}  // namespace
