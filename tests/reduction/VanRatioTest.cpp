// VanRatio: the subtraction, scaling and ratio of one block against values worked out by hand
// from constant blocks, the fill of channels without a ratio, and the program run as a user
// runs it (answers on standard input).
#include "fileio_WIN/DataFormats.h"
#include "reduction/VanRatio.h"
#include "tests/reduction/RawRunWriter.h"
#include "tests/reduction/ReducedDataFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <ostream>
#include <vector>

namespace {

constexpr std::size_t kPoints = 2000;

struct Arrays {
    std::vector<float> s, es, m, em, c, ec, v, ev;
    RatioBlock Block()
    {
        return {s, es, m, em, c, ec, v, ev};
    }
};

Arrays Constant(float s, float es, bool empty, float m, float em, bool can, float c, float ec, float v, float ev)
{
    Arrays a;
    a.s.assign(kPoints, s);
    a.es.assign(kPoints, es);
    if (empty) {
        a.m.assign(kPoints, m);
        a.em.assign(kPoints, em);
    }
    if (can) {
        a.c.assign(kPoints, c);
        a.ec.assign(kPoints, ec);
    }
    a.v.assign(kPoints, v);
    a.ev.assign(kPoints, ev);
    return a;
}

// Sample 10 +- 0.3, empty instrument 1 +- 0.1, can 3 +- 0.2, vanadium 5 +- 0.4; scales sample 2,
// can 0.5, vanadium 1.5, empty 2. By hand: S' = 2 (10 - 2) - 0.5 (3 - 2), V' = 1.5 * 5 - 2, and
// the variances add up step by step as written beside each row.
struct ConstantCase {
    const char* name;
    bool empty, can;
    double sample, sampleVariance, vanadium, vanadiumVariance;  // S', var S', V', var V'
};

std::ostream& operator<<(std::ostream& out, const ConstantCase& c) { return out << c.name; }

const ConstantCase kConstantCases[] = {
    // var S: (0.09 + 0.04) 4 + 0.25 (0.04 + 0.04); var V: 0.36 + 0.04.
    {"AllFour", true, true, 15.5, 0.54, 5.5, 0.40},
    // var S: 0.09 * 4; var V: 0.16 * 2.25.
    {"SampleAndVanadiumOnly", false, false, 20.0, 0.36, 7.5, 0.36},
    // S' = 20 - 0.5 * 3; var S: 0.36 + 0.25 * 0.04.
    {"CanWithoutEmptyInstrument", false, true, 18.5, 0.37, 7.5, 0.36},
    {"EmptyInstrumentWithoutCan", true, false, 16.0, 0.52, 5.5, 0.40},
};

class ConstantBlocks : public ::testing::TestWithParam<ConstantCase> {};

TEST_P(ConstantBlocks, GiveTheHandValueInEveryChannel)
{
    const ConstantCase& c = GetParam();
    Arrays a = Constant(10, 0.3f, c.empty, 1, 0.1f, c.can, 3, 0.2f, 5, 0.4f);
    // Segment 2 has no valid channel: it gets the smallest ratio, which here is the ratio.
    const std::array<ChannelRange, 4> valid{ChannelRange{51, 490}, ChannelRange{301, 300}, ChannelRange{101, 400},
                                            ChannelRange{1, 500}};
    const float factor = 0.8f;
    NormaliseBlock(a.Block(), valid, {2, 0.5f, 1.5f, 2}, factor);
    const double r = factor * c.sample / c.vanadium;
    const double e = r * std::sqrt(c.sampleVariance / (c.sample * c.sample) +
                                   c.vanadiumVariance / (c.vanadium * c.vanadium));
    for (std::size_t i = 0; i < kPoints; ++i) {
        EXPECT_NEAR(a.s[i], r, 2e-6 * r) << "channel " << i + 1;
        EXPECT_NEAR(a.es[i], e, 2e-6 * r) << "channel " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(VanRatio, ConstantBlocks, ::testing::ValuesIn(kConstantCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Channels without a ratio take the block's smallest ratio and, independently, its smallest error.
struct FillCase {
    const char* name;
    std::vector<float> s, es, v, ev;  // channels 1..n of segment 1, whose valid range is 1..n
    float fill, fillError;
};

std::ostream& operator<<(std::ostream& out, const FillCase& c) { return out << c.name; }

const FillCase kFillCases[] = {
    // Ratios 1 (error 0.5) and 4 (error 0.4); S <= 0 and V <= 0 give no ratio.
    {"MinimaTakenIndependently", {1, 4, 0, 2, -3}, {0.5f, 0.4f, 1, 1, 1}, {1, 1, 1, -1, 1}, {0, 0, 0, 0, 0}, 1, 0.4f},
    {"EveryValidChannelWithoutRatio", {0, -1, 2}, {1, 1, 1}, {1, 1, 0}, {0, 0, 0}, 1.0e30f, 1.0e30f},
    {"NoValidChannel", {}, {}, {}, {}, 1.0e30f, 1.0e30f},
};

class Fill : public ::testing::TestWithParam<FillCase> {};

TEST_P(Fill, ChannelsWithoutRatioTakeTheSmallest)
{
    const FillCase& c = GetParam();
    Arrays a = Constant(7, 3, false, 0, 0, false, 0, 0, 2, 1);
    std::copy(c.s.begin(), c.s.end(), a.s.begin());
    std::copy(c.es.begin(), c.es.end(), a.es.begin());
    std::copy(c.v.begin(), c.v.end(), a.v.begin());
    std::copy(c.ev.begin(), c.ev.end(), a.ev.begin());
    const int n = static_cast<int>(c.s.size());
    const ChannelRange none{1, 0};
    NormaliseBlock(a.Block(), {ChannelRange{1, n}, none, none, none}, {}, 1);
    for (std::size_t i = 0; i < kPoints; ++i) {
        const bool own = i < c.s.size() && c.s[i] > 0 && c.v[i] > 0;
        if (own) {
            EXPECT_FLOAT_EQ(a.s[i], c.s[i] / c.v[i]) << "channel " << i + 1;
            EXPECT_FLOAT_EQ(a.es[i], c.es[i]) << "channel " << i + 1;
        } else {
            EXPECT_EQ(a.s[i], c.fill) << "channel " << i + 1;
            EXPECT_EQ(a.es[i], c.fillError) << "channel " << i + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(VanRatio, Fill, ::testing::ValuesIn(kFillCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VanRatioFactor, IsTheRatioOfTheCylinders)
{
    // 0.39624^2 * 0.0722 * 5.08 / (0.38354^2 * 0.035 * 4 pi)
    const double expected = 0.39624 * 0.39624 * 0.0722 * 5.08 / (0.38354 * 0.38354 * 0.035 * 4 * std::numbers::pi);
    EXPECT_NEAR(NormalisationFactor(0.38354f, 0.035f, 0.39624f, 0.0722f, 5.08f), expected, 1e-6 * expected);
    EXPECT_NEAR(NormalisationFactor(2, 1, 1, 1, 4 * std::numbers::pi_v<float>), 0.25, 1e-6);
}

class VanRatioRun : public ::testing::Test {
protected:
    TempDirectory dir;
    rawruns::CalibrationSpec cal;

    VanRatioRun()
    {
        cal.Complete();
        // Detector 2 has no valid channel at position 2; detector 5 has summed channels 101..200.
        cal.firstChannel[1] = {101, 600, 101};
        cal.lastChannel[1] = {980, 500, 980};
        cal.firstChannel[4] = {200, 200, 200};
        cal.lastChannel[4] = {401, 401, 401};
    }

    void WriteCalibration() { dir.Write("cal.prm", rawruns::CalibrationText(cal)); }

    // Every point holds `value`, except summed channels 1..50 of each segment (raw channels
    // 1..100, outside every valid range here) when `outside` is given.
    void WriteSums(const std::string& name, float value, float error, const std::string& user, int points = 2000,
                   int blocks = 6, std::optional<float> outside = std::nullopt)
    {
        std::vector<Spectrum> all;
        for (int b = 1; b <= blocks; ++b) {
            std::vector<float> x, y, e;
            for (int j = 1; j <= points; ++j) {
                x.push_back(static_cast<float>(j) + static_cast<float>(b));
                y.push_back(outside && (j - 1) % 500 < 50 ? *outside : value);
                e.push_back(error);
            }
            all.push_back(spectra::Block(x, y, e, user, name + " title", 7));
        }
        spectra::WriteFile(dir / name, all);
    }

    ProgramRun Run(const std::string& answers, const std::string& format = "TEXT")
    {
        return RunBuiltProgram("VanRatio", {}, answers, dir.path(), {{"HVZP_FORMAT", format}});
    }
};

TEST_F(VanRatioRun, NormalisesEveryBlockWithTheVanadiumHeader)
{
    WriteCalibration();
    WriteSums("s.SUM", 10, 0.3f, "sample-user");
    WriteSums("m.SUM", 1, 0.1f, "empty-user");
    WriteSums("c.SUM", 3, 0.2f, "can-user");
    WriteSums("v.SUM", 5, 0.4f, "van-user");
    // The calibration is asked again after a name that does not open, a negative radius again
    // after the refusal; density and cross-section keep their defaults.
    const ProgramRun run = Run("nocal\ncal\ns\n2\n-1\n1\n\nc\n0.5\nv\n1.5\n1\n\n\nm\n2\nout\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Program VanRatio (v3.1)"), std::string::npos);
    EXPECT_NE(run.output.find("Reading calibration parameters from file nocal.PRM"), std::string::npos);
    EXPECT_NE(run.output.find("must be positive"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Enter sample density [0.035]"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Enter van cross-section [5.08]"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Writing block:  6 to file: out.DAT"), std::string::npos) << run.output;
    const auto reading = run.output.find("Reading file: s.SUM");
    ASSERT_NE(reading, std::string::npos);
    EXPECT_LT(reading, run.output.find("Reading file: m.SUM"));
    EXPECT_LT(run.output.find("Reading file: m.SUM"), run.output.find("Reading file: c.SUM"));
    EXPECT_LT(run.output.find("Reading file: c.SUM"), run.output.find("Reading file: v.SUM"));

    // F = 1 * 0.0722 * 5.08 / (1 * 0.035 * 4 pi); S' = 15.5 +- sqrt(0.54), V' = 5.5 +- sqrt(0.40).
    const double factor = 0.0722 * 5.08 / (0.035 * 4 * std::numbers::pi);
    const double r = factor * 15.5 / 5.5;
    const double e = r * std::sqrt(0.54 / (15.5 * 15.5) + 0.40 / (5.5 * 5.5));
    for (int b = 1; b <= 6; ++b) {
        const Spectrum s = spectra::Read(dir / "out.DAT", b);
        ASSERT_EQ(s.n, 2000);
        EXPECT_EQ(s.spectrumNumber, b);
        EXPECT_EQ(s.runNumber, 1);
        EXPECT_EQ(s.title, "s.SUM title");
        EXPECT_EQ(s.user, "van-user");
        EXPECT_FLOAT_EQ(s.x[0], 1.0f + static_cast<float>(b));
        for (std::size_t i = 0; i < kPoints; ++i) {
            EXPECT_NEAR(s.y[i], r, 1e-5 * r) << "block " << b << " point " << i + 1;
            EXPECT_NEAR(s.e[i], e, 1e-5 * r) << "block " << b << " point " << i + 1;
        }
    }
    EXPECT_FALSE(dir.Exists("out.DAT.tmp"));
}

TEST_F(VanRatioRun, EmptyCanAndEmptyInstrumentAskNoScale)
{
    WriteCalibration();
    WriteSums("s.SUM", 10, 0.3f, "sample-user");
    WriteSums("v.SUM", 5, 0.4f, "van-user");
    // No scale question after the empty can and empty-instrument answers: "out" is the output.
    const ProgramRun run = Run("cal\ns\n2\n1\n1\n\nv\n1.5\n1\n1\n1\n\nout\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const double r = 1.0 / (4 * std::numbers::pi) * 20.0 / 7.5;
    const Spectrum s = spectra::Read(dir / "out.DAT", 4);
    for (std::size_t i = 0; i < kPoints; i += 97) EXPECT_NEAR(s.y[i], r, 1e-5 * r) << i;
}

TEST_F(VanRatioRun, ChannelsOutsideTheValidRangesTakeNoPartInTheRatio)
{
    WriteCalibration();
    // Outside the valid ranges the sample is tiny and the vanadium huge: a ratio taken there
    // would be the smallest and would fill every channel without a ratio.
    WriteSums("s.SUM", 10, 0.3f, "sample-user", 2000, 6, 0.001f);
    WriteSums("v.SUM", 5, 0.4f, "van-user", 2000, 6, 1000.0f);
    const ProgramRun run = Run("cal\ns\n2\n1\n1\n\nv\n1.5\n1\n1\n1\n\nout\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const double r = 1.0 / (4 * std::numbers::pi) * 20.0 / 7.5;
    for (int b = 1; b <= 6; ++b) {
        const Spectrum s = spectra::Read(dir / "out.DAT", b);
        for (std::size_t i = 0; i < kPoints; ++i) EXPECT_NEAR(s.y[i], r, 1e-5 * r) << "block " << b << " point " << i + 1;
    }
}

TEST_F(VanRatioRun, NoPositionsGivesAnOutputWithoutBlocks)
{
    cal.positions = 0;
    WriteCalibration();
    const ProgramRun run = Run("cal\ns\n\n\n\n\nv\n\n\n\n\n\nout\n");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(dir.Exists("out.DAT"));
    Spectrum s;
    std::string format = "TEXT";
    int status = 0;
    ReadSpectrum(s, (dir / "out.DAT").string(), 1, format, status);
    EXPECT_EQ(status, kSpectrumNoBlock);
}

struct StopCase {
    const char* name;
    int points, sampleBlocks;
    std::string answers;
    std::vector<std::string> messages;
    float sampleError = 0.3f;
    std::string format = "TEXT";  // HVZP_FORMAT ("": undefined)
};

std::ostream& operator<<(std::ostream& out, const StopCase& c) { return out << c.name; }

class VanRatioStops : public VanRatioRun, public ::testing::WithParamInterface<StopCase> {};

TEST_P(VanRatioStops, LeaveNoOutput)
{
    const StopCase& c = GetParam();
    WriteCalibration();
    WriteSums("s.SUM", 10, c.sampleError, "sample-user", c.points, c.sampleBlocks);
    WriteSums("v.SUM", 5, 0.4f, "van-user");
    const ProgramRun run = Run(c.answers, c.format);
    EXPECT_EQ(run.status, 1) << run.output;
    for (const std::string& message : c.messages) EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "cal.prm" || name == "s.SUM" || name == "v.SUM") << name << " left behind";
    }
}

const StopCase kStopCases[] = {
    {"BlockOfOtherSize", 1000, 6, "cal\ns\n\n\n\n\nv\n\n\n\n\n\nout\n", {"Block 1 of file s.SUM has 1000 points"}},
    {"MissingBlock", 2000, 4, "cal\ns\n\n\n\n\nv\n\n\n\n\n\nout\n", {"Cannot read block 5 of file s.SUM"}},
    {"OutputCannotBeCreated", 2000, 6, "cal\ns\n\n\n\n\nv\n\n\n\n\n\nnofolder/out\n", {"nofolder/out.DAT"}},
    {"OutputWouldReplaceAnInput", 2000, 6, "cal\ns\n\n\n\n\nv\n\n\n\n\n\nv.SUM\n", {"would replace its input v.SUM"}},
    {"InputEndsAtAQuestion", 2000, 6, "cal\ns\n", {"End of input at the question \"Enter scale factor\""}},
    // An error whose square is no real: refused at the point that holds it, nothing written.
    {"ErrorOfMinusTenToTheThirty", 2000, 6, "cal\ns\n\n\n\n\nv\n\n\n\n\n\nout\n",
     {"Block 1 of file s.SUM, point 1: the error -1e+30 lies beyond +-1e18"}, -1e30f},
    {"ErrorJustPastTheLargest", 2000, 6, "cal\ns\n\n\n\n\nv\n\n\n\n\n\nout\n",
     {"point 1: the error 1.1e+18 lies beyond +-1e18"}, 1.1e18f},
    // A format HVZP_FORMAT does not name is said to be the cause, not the files.
    {"FormatNotDefined", 2000, 6, "cal\ns\n\n\n\n\nv\n\n\n\n\n\nout\n",
     {"HVZP_FORMAT names no data format (GENIE, TEXT, DATAE or DATA): it is not defined"}, 0.3f, ""},
    {"FormatWithALetterMore", 2000, 6, "cal\ns\n\n\n\n\nv\n\n\n\n\n\nout\n",
     {"HVZP_FORMAT names no data format (GENIE, TEXT, DATAE or DATA): 'TEXTX'"}, 0.3f, "TEXTX"},
};

INSTANTIATE_TEST_SUITE_P(VanRatio, VanRatioStops, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
