// CoverScale: the average of a mask file over the positions, the ratio of a row against values
// worked out by hand, the fill of channels without a ratio, the smoothing of a short range, and
// the program run as a user runs it (answers on standard input).
#include "fileio_WIN/DataFormats.h"
#include "reduction/CoverScale.h"
#include "tests/reduction/RawRunWriter.h"
#include "tests/reduction/ReducedDataFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace {

constexpr std::size_t kPoints = 2000;
const ChannelRange kNone{1, 0};

MaskAverage Constant(float value, float variance)
{
    return {std::vector<float>(kPoints, value), std::vector<float>(kPoints, variance)};
}

// ---- averaging over the positions ----

TEST(MaskAccumulator, AveragesEachChannelOverThePositionsWhereItIsValid)
{
    // Position 1 covers channels 1..10 of segment 1, position 2 channels 5..10; y 2 +- 0.3 and
    // 6 +- 0.4; scale 3. By hand: channels 1-4 mean 3*2 = 6, variance 9*0.09 = 0.81; channels
    // 5-10 mean 3*(2+6)/2 = 12, variance (3/2)^2 (0.09+0.16) = 0.5625; others 0.
    MaskAccumulator sums;
    const std::vector<float> y1(kPoints, 2), e1(kPoints, 0.3f), y2(kPoints, 6), e2(kPoints, 0.4f);
    sums.Add(y1, e1, {ChannelRange{1, 10}, kNone, kNone, kNone}, 2000);
    sums.Add(y2, e2, {ChannelRange{5, 10}, kNone, kNone, kNone}, 2000);
    // A block of 600 points reaches channel 100 of segment 2 only.
    sums.Add(y2, e2, {kNone, ChannelRange{51, 490}, kNone, kNone}, 600);
    const MaskAverage mean = sums.Mean(3);
    for (std::size_t i = 0; i < kPoints; ++i) {
        float value = 0, variance = 0;
        if (i < 4) {
            value = 6;
            variance = 0.81f;
        } else if (i < 10) {
            value = 12;
            variance = 0.5625f;
        } else if (i >= 550 && i < 600) {
            value = 18;
            variance = 9 * 0.16f;
        }
        EXPECT_NEAR(mean.value[i], value, 1e-5) << "channel " << i + 1;
        EXPECT_NEAR(mean.variance[i], variance, 1e-5) << "channel " << i + 1;
    }
}

struct UnionCase {
    const char* name;
    std::vector<ChannelRange> positions;
    ChannelRange expected;
};

std::ostream& operator<<(std::ostream& out, const UnionCase& c) { return out << c.name; }

const UnionCase kUnionCases[] = {
    {"OnePosition", {{51, 490}}, {51, 490}},
    {"LowestFirstHighestLast", {{51, 400}, {26, 300}, {101, 450}}, {26, 450}},
    {"EmptyRangeAtOnePosition", {{51, 490}, {301, 250}}, {51, 490}},
    {"NoPosition", {}, {500, 0}},
};

class MaskUnion : public ::testing::TestWithParam<UnionCase> {};

TEST_P(MaskUnion, SpansEveryPosition)
{
    const UnionCase& c = GetParam();
    const ChannelRange r = UnionRange(c.positions);
    EXPECT_EQ(r.first, c.expected.first);
    EXPECT_EQ(r.last, c.expected.last);
}

INSTANTIATE_TEST_SUITE_P(CoverScale, MaskUnion, ::testing::ValuesIn(kUnionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the ratio of a row ----

// UP 4 (variance 0.04), MIDDLE 2 (0.01), DOWN 2 (0.01) everywhere. Row 1: 4 / ((2+2)/2) = 2,
// error 2 sqrt(0.04/16 + 0.25 (0.01+0.01)/4). Rows 2 and 3: 2 / ((4+2)/2), error
// (2/3) sqrt(0.01/4 + 0.25 (0.04+0.01)/9). A constant stays constant under the smoothing, and
// channels outside the ranges take the row's (only) ratio.
struct ConstantRowCase {
    const char* name;
    int row, halfWidth;
    double ratio, error;
};

std::ostream& operator<<(std::ostream& out, const ConstantRowCase& c) { return out << c.name; }

const ConstantRowCase kConstantRows[] = {
    {"UpSmoothed", 1, 9, 2.0, 2.0 * std::sqrt(0.04 / 16 + 0.25 * 0.02 / 4)},
    {"MiddleSmoothed", 2, 9, 2.0 / 3, 2.0 / 3 * std::sqrt(0.01 / 4 + 0.25 * 0.05 / 9)},
    {"DownUnsmoothed", 3, 0, 2.0 / 3, 2.0 / 3 * std::sqrt(0.01 / 4 + 0.25 * 0.05 / 9)},
    {"DownNegativeHalfWidth", 3, -4, 2.0 / 3, 2.0 / 3 * std::sqrt(0.01 / 4 + 0.25 * 0.05 / 9)},
};

class MaskConstantRow : public ::testing::TestWithParam<ConstantRowCase> {};

TEST_P(MaskConstantRow, GivesTheHandValueInEveryChannel)
{
    const ConstantRowCase& c = GetParam();
    const std::array<MaskAverage, 3> masks{Constant(4, 0.04f), Constant(2, 0.01f), Constant(2, 0.01f)};
    std::vector<float> y(kPoints, -7), e(kPoints, -7);
    MaskRatioRow(masks, c.row, {ChannelRange{51, 490}, ChannelRange{1, 500}, kNone, ChannelRange{101, 110}},
                 c.halfWidth, y, e);
    for (std::size_t i = 0; i < kPoints; ++i) {
        EXPECT_NEAR(y[i], c.ratio, 2e-6 * c.ratio) << "channel " << i + 1;
        EXPECT_NEAR(e[i], c.error, 2e-6 * c.ratio) << "channel " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(CoverScale, MaskConstantRow, ::testing::ValuesIn(kConstantRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Channels without a ratio take the row's smallest ratio and, independently, its smallest error.
struct FillCase {
    const char* name;
    std::vector<float> own, ownVariance, others;  // channels 1..n of segment 1, the range 1..n
    float fill, fillError;
};

std::ostream& operator<<(std::ostream& out, const FillCase& c) { return out << c.name; }

const FillCase kFillCases[] = {
    // Ratios 1/2 (error 0.5 sqrt(0.04) = 0.1) and 4/2 (error 2 sqrt(0.0016/16) = 0.02); an own
    // value not above 0 and a denominator not above 0 give no ratio.
    {"MinimaTakenIndependently", {1, 4, -1, 3}, {0.04f, 0.0016f, 1, 1}, {2, 2, 2, 0}, 0.5f, 0.02f},
    {"NoRatioAtAll", {0, 3}, {1, 1}, {2, -2}, 1.0e30f, 1.0e30f},
    {"NoChannelInAnyRange", {}, {}, {}, 1.0e30f, 1.0e30f},
};

class MaskFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(MaskFill, ChannelsWithoutRatioTakeTheSmallest)
{
    const FillCase& c = GetParam();
    std::array<MaskAverage, 3> masks{Constant(9, 1), Constant(0, 0), Constant(0, 0)};
    for (std::size_t i = 0; i < c.own.size(); ++i) {
        masks[0].value[i] = c.own[i];
        masks[0].variance[i] = c.ownVariance[i];
        masks[1].value[i] = masks[2].value[i] = c.others[i];
    }
    const int n = static_cast<int>(c.own.size());
    std::vector<float> y(kPoints), e(kPoints);
    MaskRatioRow(masks, 1, {ChannelRange{1, n}, kNone, kNone, kNone}, 0, y, e);
    for (std::size_t i = 0; i < kPoints; ++i) {
        const bool own = i < c.own.size() && c.own[i] > 0 && c.others[i] > 0;
        if (own) {
            const float r = c.own[i] / c.others[i];
            EXPECT_FLOAT_EQ(y[i], r) << "channel " << i + 1;
            EXPECT_FLOAT_EQ(e[i], r * std::sqrt(c.ownVariance[i]) / c.own[i]) << "channel " << i + 1;
        } else {
            EXPECT_EQ(y[i], c.fill) << "channel " << i + 1;
            EXPECT_EQ(e[i], c.fillError) << "channel " << i + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CoverScale, MaskFill, ::testing::ValuesIn(kFillCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CoverScaleSmoothing, ARangeShorterThanTheWindowTakesTheWidestWindowItHolds)
{
    // Five channels 21..25 of segment 3, the others 2 + (0, 0, 1, 0, 0): with half-width 9 the
    // range takes half-width 2, one window, so every channel gets the least-squares parabola of
    // the five points: 2 + 34/70 - t^2/7 at t = -2..2 (by the normal equations 5a + 10c = 1,
    // 10a + 34c = 0). The own mask is 2 throughout.
    std::array<MaskAverage, 3> masks{Constant(2, 0), Constant(2, 0), Constant(2, 0)};
    masks[1].value[1022] = masks[2].value[1022] = 3;
    std::vector<float> y(kPoints), e(kPoints);
    MaskRatioRow(masks, 1, {kNone, kNone, ChannelRange{21, 25}, kNone}, 9, y, e);
    for (int t = -2; t <= 2; ++t) {
        const double w = 2 + 34.0 / 70 - t * t / 7.0;
        EXPECT_NEAR(y[static_cast<std::size_t>(1022 + t)], 2 / w, 1e-5) << "offset " << t;
    }
}

// ---- the program ----

class CoverScaleRun : public ::testing::Test {
protected:
    TempDirectory dir;
    rawruns::CalibrationSpec cal;

    CoverScaleRun()
    {
        cal.Complete();
        // Detector 2 has no valid channel at position 2; detector 5 has summed channels 101..200.
        cal.firstChannel[1] = {101, 600, 101};
        cal.lastChannel[1] = {980, 500, 980};
        cal.firstChannel[4] = {200, 200, 200};
        cal.lastChannel[4] = {401, 401, 401};
    }

    void WriteCalibration() { dir.Write("cal.prm", rawruns::CalibrationText(cal)); }

    // Blocks of position 1 hold `first`, those of position 2 `second`, each with its error.
    void WriteMask(const std::string& name, float first, float firstError, float second, float secondError,
                   int offset, int points = 2000, int blocks = 6)
    {
        std::vector<Spectrum> all;
        for (int b = 1; b <= blocks; ++b) {
            std::vector<float> x, y, e;
            for (int j = 1; j <= points; ++j) {
                x.push_back(static_cast<float>(j + b + offset));
                y.push_back(b <= 3 ? first : second);
                e.push_back(b <= 3 ? firstError : secondError);
            }
            all.push_back(spectra::Block(x, y, e, name + "-user", name + " title", b));
        }
        spectra::WriteFile(dir / name, all);
    }

    void WriteMasks()
    {
        WriteCalibration();
        WriteMask("up.SUM", 1, 0.05f, 3, 0.15f, 0);
        WriteMask("mid.SUM", 2, 0.1f, 2, 0.1f, 1000);
        WriteMask("down.SUM", 2, 0.1f, 2, 0.1f, 2000);
    }

    ProgramRun Run(const std::string& answers)
    {
        return RunBuiltProgram("CoverScale", {}, answers, dir.path(), {{"HVZP_FORMAT", "TEXT"}});
    }
};

TEST_F(CoverScaleRun, WritesTheThreeRowsWithTheirOwnTitles)
{
    WriteMasks();
    // UP scaled by 2: 2 (1 + 3)/2 = 4 with variance (2/2)^2 (0.05^2 + 0.15^2) = 0.025 where both
    // positions count, 2 +- 0.1 on detector 2 (position 1 only). MIDDLE and DOWN: 2, variance
    // 0.005 (0.01 on detector 2).
    const ProgramRun run = Run("cal\nup\n2\nmid\n\ndown\n1.0\n\nout\n");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* text :
         {"       program CoverScale (v3.1)", "Enter calibration file name [.PRM] >",
          "Reading calibration parameters from file cal.PRM", "Enter UP mask file name [.SUM] >",
          "  Enter scale factor [1.0] >", "Enter MIDDLE mask file name [.SUM] >", "Enter DOWN mask file name [.SUM] >",
          "Enter nr of smooth pts [9] >", "Enter output file [.DAT] >", "Reading file: down.SUM",
          "Writing row: 1 to file out.DAT", "Writing row: 3 to file out.DAT"})
        EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;

    // Row 1, detectors 1, 3, 4: 4 / 2 = 2, error 2 sqrt(0.025/16 + 0.25 (0.005+0.005)/4);
    // detector 2: 2 / 2 = 1, error sqrt(0.01/4 + 0.25 (0.01+0.01)/4), the row's smallest ratio
    // and error, which the channels outside the valid ranges take.
    const double e1 = 2 * std::sqrt(0.025 / 16 + 0.25 * 0.01 / 4), e2 = std::sqrt(0.01 / 4 + 0.25 * 0.02 / 4);
    // Rows 2 and 3: 2 / ((4+2)/2), error (2/3) sqrt(0.005/4 + 0.25 (0.025+0.005)/9); detector 5
    // (row 2, segment 1) is valid on channels 101..200 only; its others take the same fill.
    const double r3 = 2.0 / 3, e3 = r3 * std::sqrt(0.005 / 4 + 0.25 * 0.03 / 9);
    const char* titles[] = {"up.SUM title", "mid.SUM title", "down.SUM title"};
    for (int m = 1; m <= 3; ++m) {
        const Spectrum s = spectra::Read(dir / "out.DAT", m);
        ASSERT_EQ(s.n, 2000);
        EXPECT_EQ(s.spectrumNumber, m);
        EXPECT_EQ(s.title, titles[m - 1]);
        EXPECT_EQ(s.user, "down.SUM-user");
        // The x values of the DOWN file's block of the last position (m + 3).
        EXPECT_FLOAT_EQ(s.x[0], static_cast<float>(1 + m + 3 + 2000));
        for (std::size_t i = 0; i < kPoints; ++i) {
            const int c = static_cast<int>(i % 500) + 1, segment = static_cast<int>(i / 500) + 1;
            const bool inside = m == 2 && segment == 1 ? c >= 101 && c <= 200 : c >= 51 && c <= 490;
            double r = r3, e = e3;
            if (m == 1) {
                r = segment == 2 || !inside ? 1 : 2;
                e = segment == 2 || !inside ? e2 : e1;
            }
            EXPECT_NEAR(s.y[i], r, 2e-6 * r) << "row " << m << " point " << i + 1;
            EXPECT_NEAR(s.e[i], e, 2e-6 * r) << "row " << m << " point " << i + 1;
        }
    }
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"cal.prm", "down.SUM", "mid.SUM", "out.DAT", "up.SUM"}));
}

TEST_F(CoverScaleRun, NoPositionsGiveTheLargeFillEverywhere)
{
    cal.positions = 0;
    WriteMasks();
    const ProgramRun run = Run("cal\nup\n\nmid\n\ndown\n\n0\nout\n");
    ASSERT_EQ(run.status, 0) << run.output;
    for (int m = 1; m <= 3; ++m) {
        const Spectrum s = spectra::Read(dir / "out.DAT", m);
        ASSERT_EQ(s.n, 2000);
        for (std::size_t i = 0; i < kPoints; i += 111) {
            EXPECT_EQ(s.y[i], 1.0e30f);
            EXPECT_EQ(s.e[i], 1.0e30f);
        }
    }
}

struct StopCase {
    const char* name;
    int points, upBlocks;
    int firstChannel;  // of detector 7 at position 2
    std::string answers;
    std::vector<std::string> messages;
};

std::ostream& operator<<(std::ostream& out, const StopCase& c) { return out << c.name; }

class CoverScaleStops : public CoverScaleRun, public ::testing::WithParamInterface<StopCase> {};

TEST_P(CoverScaleStops, LeaveNoOutput)
{
    const StopCase& c = GetParam();
    cal.firstChannel[6][1] = c.firstChannel;
    WriteCalibration();
    WriteMask("up.SUM", 1, 0.05f, 3, 0.15f, 0, c.points, c.upBlocks);
    WriteMask("mid.SUM", 2, 0.1f, 2, 0.1f, 1000);
    WriteMask("down.SUM", 2, 0.1f, 2, 0.1f, 2000);
    const ProgramRun run = Run(c.answers);
    EXPECT_EQ(run.status, 1) << run.output;
    for (const std::string& message : c.messages) EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"cal.prm", "down.SUM", "mid.SUM", "up.SUM"}));
}

const std::string kAnswers = "cal\nup\n\nmid\n\ndown\n\n\nout\n";

const StopCase kStopCases[] = {
    {"CalibrationCannotBeOpened", 2000, 6, 101, "nocal\n", {"Cannot open calibration file nocal.PRM"}},
    {"CalibrationBeyondOneDetector", 2000, 6, 1200, kAnswers,
     {"valid raw channels 1200 to 980 of detector 7 at position 2"}},
    {"BlockOfMoreThan2000Points", 2400, 6, 101, kAnswers, {"Block 1 of file up.SUM has 2400 points"}},
    {"MissingBlock", 2000, 5, 101, kAnswers, {"Cannot read block 6 of file up.SUM"}},
    {"HalfWidthBeyond41", 2000, 6, 101, "cal\nup\n\nmid\n\ndown\n\n42\nout\n", {"The answer 42"}},
    {"OutputCannotBeCreated", 2000, 6, 101, "cal\nup\n\nmid\n\ndown\n\n\nnofolder/out\n\n",
     {" File error ", "Cannot create output file nofolder/out.DAT"}},
    {"OutputWouldReplaceAnInput", 2000, 6, 101, "cal\nup\n\nmid\n\ndown\n\n\nup.SUM\n",
     {"would replace its input up.SUM"}},
    {"InputEndsAtAQuestion", 2000, 6, 101, "cal\nup\n\nmid\n", {"End of input at the question \"Enter scale factor\""}},
};

INSTANTIATE_TEST_SUITE_P(CoverScale, CoverScaleStops, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
