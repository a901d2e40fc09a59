// T3X5Gather: its rows in range, count-time correction and scattering angles with hand
// values, and the program run as a user runs it on files written by the generator.
#include "fileio_WIN/DataFormats.h"
#include "reduction/T3X5Gather.h"
#include "tests/reduction/RawRunWriter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>

namespace {

// Radians per degree. The angle tables below are written in degrees and multiplied by this where
// the calibration takes radians, or divided by it to turn an atan2 result back into degrees.
constexpr double kDegree = std::numbers::pi / 180.0;

// ---------------------------------------------------------------- rows in range

struct RangeCase {
    const char* name;
    // Both limits count as inside: 20 to 20 selects the single step at 20, and 20 to 40 selects
    // the steps 20, 30 and 40.
    float low, high;
    // Zero-based rows, both included, so 1 to 3 means the three values 20, 30 and 40 of the test's
    // encoder.
    int first, last;  // last < first: empty
};
// GoogleTest finds this overload through the argument's type and prints the case name in place of
// the raw bytes of the struct. The PrintTo functions of the other case types serve the same
// purpose.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RowsInRangeOf : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RowsInRangeOf, FiveStepsTenApart)
{
    const std::vector<float> encoder{10, 20, 30, 40, 50};
    const RowRange range = RowsInRange(encoder, GetParam().low, GetParam().high);
    // The 1, 0 in the table only marks a case as empty. Which first and last an empty range holds
    // is left open here; it must report Empty() and a count of 0.
    if (GetParam().last < GetParam().first) {
        EXPECT_TRUE(range.Empty());
        EXPECT_EQ(range.Count(), 0);
    } else {
        EXPECT_EQ(range.first, GetParam().first);
        EXPECT_EQ(range.last, GetParam().last);
    }
}

// Limits need not fall on a step: 25 to 35 holds only 30, which is row 2, and 20.5 to 40 loses row
// 1 because 20 lies below the limit. Limits wholly above or below the data, or given in reverse
// order as 35 to 25, select nothing.
INSTANTIATE_TEST_SUITE_P(Limits, RowsInRangeOf,
                         ::testing::Values(RangeCase{"Inside", 20, 40, 1, 3}, RangeCase{"Between", 25, 35, 2, 2},
                                           RangeCase{"AtOneStep", 20, 20, 1, 1}, RangeCase{"JustAbove", 20.5f, 40, 2, 3},
                                           RangeCase{"JustBelow", 20, 39.5f, 1, 2}, RangeCase{"All", 0, 100, 0, 4},
                                           RangeCase{"Above", 60, 70, 1, 0}, RangeCase{"Below", 0, 5, 1, 0},
                                           RangeCase{"Reversed", 35, 25, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- count-time correction

struct CorrectionCase {
    const char* name;
    std::vector<float> times;
    // Zero-based and inclusive, like the rows of RangeCase. They become the RowRange given to the
    // correction.
    int first, last;
    // Every count is 100 before; the rows listed change to these counts and errors, every
    // other row in range keeps 100 with error 10, rows outside keep 100 with error 0.
    std::vector<std::tuple<int, float, float>> changed;
};
void PrintTo(const CorrectionCase& c, std::ostream* os) { *os << c.name; }

class CountTimes : public ::testing::TestWithParam<CorrectionCase> {};

TEST_P(CountTimes, ScaleOnlyTheStepsThatStandOut)
{
    const CorrectionCase& c = GetParam();
    std::vector<float> counts(c.times.size(), 100.0f), errors;
    // The errors go in as an empty vector, so CorrectCountTimes has to size it to one entry per
    // count. The assertion after it stops the test before the loop could index a vector that is
    // too short.
    CorrectCountTimes(c.times, RowRange{c.first, c.last}, counts, errors);
    ASSERT_EQ(errors.size(), counts.size());
    for (int i = 0; i < static_cast<int>(counts.size()); ++i) {
        // Rows in range start from the error sqrt(100) = 10 and rows outside from 0. A row listed
        // in the case's changes then overrides both its count and its error, which is how a row
        // without count time gets the error 0 although it is in range.
        const bool inRange = i >= c.first && i <= c.last;
        float count = 100, error = inRange ? 10.0f : 0.0f;
        for (const auto& [row, newCount, newError] : c.changed)
            if (row == i) count = newCount, error = newError;
        EXPECT_NEAR(counts[static_cast<std::size_t>(i)], count, 1e-4) << "row " << i;
        EXPECT_NEAR(errors[static_cast<std::size_t>(i)], error, 1e-5) << "row " << i;
    }
}

// Builds the count times of a block: every row gets the usual time, then the listed rows are
// replaced. The row numbers are zero-based and not checked, so they must be below the number of
// rows; if a row is listed twice the later entry wins.
std::vector<float> Times(int rows, std::vector<std::pair<int, float>> special, float usual = 1)
{
    std::vector<float> t(static_cast<std::size_t>(rows), usual);
    for (const auto& [row, time] : special) t[static_cast<std::size_t>(row)] = time;
    return t;
}

// Eight neighbours of 0.75 and 1.25 have the mean 1 and the variance 0.0625: a step stands
// out when it differs from 1 by more than 10 x 0.25 = 2.5.
std::vector<float> Alternating(float middle) { return {0.75f, 1.25f, 0.75f, 1.25f, middle, 0.75f, 1.25f, 0.75f, 1.25f}; }

// A step is compared with the mean of its neighbours, itself excluded. With 2 s at row 5 among 1
// s, row 5 sees mean 1 and no spread, so it is scaled by 1/2. Row 4 has that 2 s among its eight
// neighbours: mean 1.125, standard deviation about 0.33, so its difference of 0.125 is far below
// ten deviations and it stays. With two rows of 1 s and 4 s each is the other's only neighbour, so
// both are scaled, to 400 and 25. At the threshold exactly, 3.5 - 1 = 2.5, nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Steps, CountTimes,
    ::testing::Values(
        CorrectionCase{"AllEqual", Times(11, {}), 0, 10, {}},
        // 2 s among 1 s: scaled by 1/2, error sqrt(100)/2.
        CorrectionCase{"TwiceTheTime", Times(11, {{5, 2}}), 0, 10, {{5, 50, 5}}},
        CorrectionCase{"HalfTheTime", Times(11, {{5, 0.5f}}), 0, 10, {{5, 200, 20}}},
        // The window of the first row is rows 1 to 8.
        CorrectionCase{"FirstRowThrice", Times(12, {{0, 3}}), 0, 11, {{0, 100.0f / 3, 10.0f / 3}}},
        CorrectionCase{"LastRowThrice", Times(12, {{11, 3}}), 0, 11, {{11, 100.0f / 3, 10.0f / 3}}},
        // Fewer than nine rows: the window is the range itself.
        CorrectionCase{"FiveRows", Times(5, {{2, 2}}), 0, 4, {{2, 50, 5}}},
        CorrectionCase{"TwoRows", Times(2, {{1, 4}}), 0, 1, {{1, 25, 2.5f}, {0, 400, 40}}},
        CorrectionCase{"OneRowNoNeighbour", Times(1, {{0, 4}}), 0, 0, {}},
        // Rows outside the range neither change nor count in the windows.
        CorrectionCase{"OutsideTheRange", Times(13, {{1, 5}, {12, 0.1f}}), 2, 10, {}},
        CorrectionCase{"RangeWithinTheBlock", Times(13, {{1, 5}, {6, 2}}), 2, 10, {{6, 50, 5}}},
        // No count time: the step keeps its count, gets no error and is left out of the
        // windows of the others.
        CorrectionCase{"ZeroTime", Times(11, {{5, 0}}), 0, 10, {{5, 100, 0}}},
        CorrectionCase{"NegativeTime", Times(11, {{5, -1}}), 0, 10, {{5, 100, 0}}},
        CorrectionCase{"AtTheThreshold", Alternating(3.5f), 0, 8, {}},
        CorrectionCase{"BelowTheThreshold", Alternating(3.25f), 0, 8, {}},
        CorrectionCase{"AboveTheThreshold", Alternating(3.75f), 0, 8, {{4, 100 / 3.75f, 10 / 3.75f}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- scattering angles

struct AngleCase {
    const char* name;
    // Multiplied by the encoder value to give the moving part of the detector angle: 0.001 degrees
    // per step at encoder 20000 gives 20 degrees.
    double gainDegrees = 0;  // per encoder step
    double detectorDegrees = 0;
    double offsetDegrees = 0;
    // These go to the calibration unconverted, unlike the three angles above, so amplitudes and
    // phases have to be given in radians.
    std::array<float, 6> terms{};  // amplitude (rad), wave number (per step), phase (rad), twice
    float distance = 100, height = 0;
    std::array<float, 3> sample{};  // sx, sy, sz
    float encoder = 0;
    // Expected result in degrees, with a sign. The sign goes with the detector angle A and not
    // with the side of the beam: A = -20 and A = 200 both lie on the negative side, yet the table
    // expects -20 for the first and 160 for the second.
    double twoTheta = 0;
};
void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.name; }

class TwoThetaOf : public ::testing::TestWithParam<AngleCase> {};

// Builds a calibration of one detector from the case and asks for a single angle. The calibration
// arrays are indexed from 0 while TwoTheta takes detector numbers from 1, so index 0 and detector
// 1 are the same detector.
TEST_P(TwoThetaOf, TheDetectorPointSeenFromTheSample)
{
    const AngleCase& a = GetParam();
    ReductionCalibration c;
    c.detectors = 1;
    c.geometry = {0, 0, 100, 0, 0};  // Xs = 100: the beam runs along x
    c.encoderGain = static_cast<float>(a.gainDegrees * kDegree);
    c.detectorAngle[0] = static_cast<float>(a.detectorDegrees * kDegree);
    c.angleOffset = static_cast<float>(a.offsetDegrees * kDegree);
    c.encoderTerms = a.terms;
    c.detectorDistance[0] = a.distance;
    c.detectorHeight[0] = a.height;
    c.sampleOffset = a.sample;
    const EncoderGeometry geometry(c);
    const float twoTheta = geometry.TwoTheta(1, a.encoder);
    // Angles of exactly 0 and 180 degrees are among the cases. There a cosine computed in floating
    // point can come out slightly beyond 1 or -1, and an arc cosine of it would be NaN.
    EXPECT_TRUE(std::isfinite(twoTheta));
    EXPECT_NEAR(twoTheta, a.twoTheta, 2e-4);
}

// Used as a wave number beside an amplitude of 0. Infinity times the encoder value 7 has no sine,
// and 0 times the resulting NaN is still NaN, so a term of zero amplitude must be skipped and not
// merely multiplied out.
const float kInfinity = std::numeric_limits<float>::infinity();
const float kTwoDegrees = static_cast<float>(2 * kDegree);

// A is gain x encoder + detector angle + offset, plus amplitude x sin(wave number x encoder -
// phase) for each of the two terms. AllThree gives 0.001 x 2500 + 10 - 5 = 7.5 degrees, and
// FirstEncoderTerm gives 10 + 2 = 12. With a height or a sample offset, 2 theta is the angle
// between the beam B and the detector direction P, both taken from the sample: SampleOffsetAcross
// has P at about 36.21 degrees and B at 26.57, which leaves 9.64.
INSTANTIATE_TEST_SUITE_P(
    Geometry, TwoThetaOf,
    ::testing::Values(
        // With no offsets and no height 2 theta is the detector angle A.
        AngleCase{"EncoderOnly", 0.001, 0, 0, {}, 100, 0, {}, 20000, 20},
        AngleCase{"DetectorAngle", 0.001, 30, 0, {}, 100, 0, {}, 0, 30},
        AngleCase{"AllThree", 0.001, 10, -5, {}, 100, 0, {}, 2500, 7.5},
        AngleCase{"NegativeA", 0.001, -20, 0, {}, 100, 0, {}, 0, -20},
        AngleCase{"NegativeThroughTheOffset", 0.001, 3, -5, {}, 100, 0, {}, 1000, -1},
        AngleCase{"ZeroAngle", 0, 0, 0, {}, 100, 0, {}, 0, 0},
        AngleCase{"Backwards", 0.001, 200, 0, {}, 100, 0, {}, 0, 160},
        AngleCase{"StraightBack", 0.001, 179, 0, {}, 100, 0, {}, 1000, 180},
        // sin(2 pi 1000 / 4000) = 1 adds 2 degrees; sin(0 - pi/2) = -1 takes 2 off.
        AngleCase{"FirstEncoderTerm", 0.01, 0, 0, {kTwoDegrees, static_cast<float>(2 * std::numbers::pi / 4000), 0, 0, 0, 0},
                  100, 0, {}, 1000, 12},
        AngleCase{"SecondEncoderTerm", 0, 15, 0,
                  {0, 0, 0, kTwoDegrees, static_cast<float>(2 * std::numbers::pi / 1000), static_cast<float>(std::numbers::pi / 2)},
                  100, 0, {}, 0, 13},
        AngleCase{"AmplitudeZeroWithoutAWaveNumber", 0, 25, 0, {0, kInfinity, 0, 0, kInfinity, 0}, 100, 0, {}, 7, 25},
        // Out of the plane: P = (100, 0, 10) against the beam along x.
        AngleCase{"Height", 0, 0, 0, {}, 100, 10, {}, 0, std::atan2(10.0, 100.0) / kDegree},
        // sy = 10 lowers the detector point to the sample's height and tilts the beam:
        // P = (100, 0, 0) against B = (100, 0, 10).
        AngleCase{"HeightAboveTheSample", 0, 0, 0, {}, 100, 10, {0, 10, 0}, 0, std::atan2(10.0, 100.0) / kDegree},
        // sx = 10: B = (110, 0, 0), P = (-10, 100, 0) at A = 90 degrees.
        AngleCase{"SampleOffsetAlongTheBeam", 0, 90, 0, {}, 100, 0, {10, 0, 0}, 0, std::atan2(100.0, -10.0) / kDegree},
        // sz = 50: P = (100 cos 60, 100 sin 60 - 50, 0) against B = (100, 50, 0).
        AngleCase{"SampleOffsetAcross", 0, 60, 0, {}, 100, 0, {0, 0, 50}, 0,
                  (std::atan2(100 * std::sin(60 * kDegree) - 50, 100 * std::cos(60 * kDegree)) - std::atan2(50.0, 100.0)) /
                      kDegree}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the part after the last dot of the file name itself is replaced. The dot in the folder name
// dir.d must not be taken for an extension, and out.x.dat keeps its inner .x.
TEST(SqOutputNameOf, ReplacesTheExtension)
{
    EXPECT_EQ(SqOutputName("out"), "out.sq");
    EXPECT_EQ(SqOutputName("out.pre"), "out.sq");
    EXPECT_EQ(SqOutputName("out.sum"), "out.sq");
    EXPECT_EQ(SqOutputName("dir.d/out"), "dir.d/out.sq");
    EXPECT_EQ(SqOutputName("dir/out.x.dat"), "dir/out.x.sq");
}

// ---------------------------------------------------------------- the program

class T3X5GatherRun : public ::testing::Test {
protected:
    // Every test gets a directory of its own, which holds the calibration, the raw files and the
    // program's output. This is what lets the tests compare the complete list of output files.
    TempDirectory dir;
    // Shared by Gather, which hands it to the program, and Block, which reads the result with it.
    // A test that wants another format must set it before calling Gather and leave it unchanged
    // until the blocks are read.
    std::string format = "TEXT";

    // The name cal.prm is tied to Gather, which points the program's default calibration at cal
    // without the extension, and to Outputs, which leaves this name out of its list.
    void Calibration(const rawruns::T3X5CalibrationSpec& plan) { dir.Write("cal.prm", rawruns::T3X5CalibrationText(plan)); }

    void Raw(const std::string& name, const rawruns::T3X5RawSpec& plan) { dir.Write(name, rawruns::T3X5RawText(plan)); }

    // Without arguments the program asks its questions and the input supplies the answers, one per
    // line. With arguments the files are named there and the tests give no input.
    ProgramRun Gather(const std::vector<std::string>& arguments, const std::string& input = "")
    {
        return RunBuiltProgram("T3X5Gather", arguments, input, dir.path(),
                               {{"T3X5_CAL_CUR", (dir / "cal").string()},
                                {"HVZP_FORMAT", format},
                                {"HVZPBATCH", "TRUE"},
                                {"T3X5_RAW", ""}});
    }

    // Reads one spectrum back, with blocks numbered from 1. An unexpected status is recorded as a
    // failure but the spectrum is still returned, so callers check its n before they index the
    // points. Passing kSpectrumNoBlock turns the call into a check that the file ends before this
    // block.
    Spectrum Block(const std::string& file, int block, int expectedStatus = kSpectrumDone)
    {
        Spectrum s;
        // The reader gets a copy, so whatever it does to the format string, later calls start from
        // the fixture's own value.
        std::string f = format;
        int status = 0;
        ReadSpectrum(s, (dir / file).string(), block, f, status);
        EXPECT_EQ(status, expectedStatus) << file << " block " << block;
        return s;
    }

    // Names in the directory other than the inputs.
    std::vector<std::string> Outputs() const
    {
        std::vector<std::string> names;
        // Inputs are recognised by name alone, so a folder, fifo or link ending in .raw is left
        // out as well. An input with another extension would be listed as an output and break the
        // comparisons.
        for (const std::string& name : dir.Names())
            if (name != "cal.prm" && !name.ends_with(".raw")) names.push_back(name);
        return names;
    }
};

// Three detectors at 0, 10 and 20 degrees with normalisation factors 1, 2 and 4; the encoder
// moves 1 degree per step and the angle offset adds 2 degrees.
rawruns::T3X5CalibrationSpec ThreeDetectors()
{
    rawruns::T3X5CalibrationSpec cal;
    cal.detectors = 3;
    cal.normalisation = {1, 2, 4};
    cal.angleOffset = 2;
    return cal;
}

// Detector d at step r counts 100 d + 4 r.
rawruns::T3X5Block Scan(double first, int steps, double time = 1)
{
    // Encoder values start at first and rise by 1. In the count function d runs from 1 and r from
    // 0, so detector 2 counts 200 + 8 = 208 at its third step.
    rawruns::T3X5Block block = rawruns::T3X5Block::Steps(first, 1, steps, time);
    block.counts = [](int d, int r) { return 100.0 * d + 4 * r; };
    return block;
}

// Holds only for a Scan gathered with the ThreeDetectors calibration and uncut by limits. For
// detector 2 of a scan from 10, the first point is at 10 + 10 + 2 = 22 degrees, with the value
// 200/2 = 100 and the error sqrt(200)/2, about 7.07. All count times in a Scan are equal, so no
// count-time scaling enters.
void ExpectScan(const Spectrum& s, int detector, double first, int steps)
{
    const double factor = std::array<double, 3>{1, 2, 4}[static_cast<std::size_t>(detector - 1)];
    // A failed ASSERT leaves only this helper, not the calling test. It keeps the loop from
    // reading points that are not there.
    ASSERT_EQ(s.n, steps) << "detector " << detector;
    EXPECT_EQ(s.spectrumNumber, detector);
    for (int r = 0; r < steps; ++r) {
        const double count = 100.0 * detector + 4 * r;
        EXPECT_NEAR(s.x[static_cast<std::size_t>(r)], first + r + 10 * (detector - 1) + 2, 1e-4) << "step " << r;
        EXPECT_NEAR(s.y[static_cast<std::size_t>(r)], count / factor, 1e-4) << "step " << r;
        EXPECT_NEAR(s.e[static_cast<std::size_t>(r)], std::sqrt(count) / factor, 1e-5) << "step " << r;
    }
}

struct FileFormCase {
    const char* name;
    rawruns::T3X5Form form;
};
void PrintTo(const FileFormCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface. TestWithParam would bring in a second Test base.
class TwoBlocks : public T3X5GatherRun, public ::testing::WithParamInterface<FileFormCase> {};

// Two blocks of one file become two sets of three spectra, numbered by detector.
TEST_P(TwoBlocks, BecomeTwoSetsOfSpectra)
{
    Calibration(ThreeDetectors());
    rawruns::T3X5RawSpec raw;
    raw.form = GetParam().form;
    raw.blocks = {Scan(10, 5), Scan(40, 3)};
    Raw("scan.raw", raw);
    const ProgramRun run = Gather({"scan.raw", "out.pre"});
    ASSERT_EQ(run.status, 0) << run.output;
    // One line is printed per block and begins with its number of steps, here 5 and 3. The last
    // number is -1 for a block that is not used, as the test with the closing word line shows.
    EXPECT_NE(run.output.find("\n 5 1 1\n 3 2 2\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Normal end"), std::string::npos);
    EXPECT_EQ(Outputs(), std::vector<std::string>{"out.sq"});
    for (int d = 1; d <= 3; ++d) {
        const Spectrum first = Block("out.sq", d);
        ExpectScan(first, d, 10, 5);
        // The second set follows the first in the file, so detector d of the second raw block is
        // output block 3 + d. The spectrum number inside it starts again at 1, which ExpectScan
        // checks.
        ExpectScan(Block("out.sq", 3 + d), d, 40, 3);
        EXPECT_EQ(first.instrument, "T3X5");
        EXPECT_EQ(first.user, "user");
        EXPECT_EQ(first.runNumber, 1);
        EXPECT_EQ(first.title, "title");
        EXPECT_EQ(first.runDate, "2000-01-01");
        EXPECT_EQ(first.xCaption, " Two theta");
        EXPECT_EQ(first.yCaption, " Monitor normalised counts");
        EXPECT_FALSE(first.histogram);
    }
    // Two sets of three spectra fill blocks 1 to 6, so a seventh must not exist.
    Block("out.sq", 7, kSpectrumNoBlock);
}

INSTANTIATE_TEST_SUITE_P(Forms, TwoBlocks,
                         ::testing::Values(FileFormCase{"Keyword", rawruns::T3X5Form::Keyword},
                                           FileFormCase{"OlderOf23Words", rawruns::T3X5Form::Older23},
                                           FileFormCase{"OlderOtherWidth", rawruns::T3X5Form::OlderColumns}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(T3X5GatherRun, AStepOfTwiceTheCountTimeIsScaledToTheMean)
{
    rawruns::T3X5CalibrationSpec cal = ThreeDetectors();
    cal.detectors = 1;
    cal.normalisation = {1};
    Calibration(cal);
    rawruns::T3X5Block block = rawruns::T3X5Block::Steps(0, 1, 11, 1);
    block.countTime[5] = 2;
    // Step 5 has 196 counts in 2 s while its neighbours have a mean time of 1 s. It becomes 196/2
    // = 98 with the error sqrt(196)/2 = 7. The other steps must stay at 100 with error 10, which
    // step 4 stands for below.
    block.counts = [](int, int r) { return r == 5 ? 196.0 : 100.0; };
    Raw("scan.raw", {1, rawruns::T3X5Form::Keyword, true, {block}, ""});
    // With a single argument the output takes its name from the input, and the input may be given
    // without its extension: scan reads scan.raw and writes scan.sq.
    const ProgramRun run = Gather({"scan"});
    ASSERT_EQ(run.status, 0) << run.output;
    const Spectrum s = Block("scan.sq", 1);
    ASSERT_EQ(s.n, 11);
    EXPECT_NEAR(s.y[5], 98, 1e-4);
    EXPECT_NEAR(s.e[5], 7, 1e-5);
    EXPECT_NEAR(s.y[4], 100, 1e-4);
    EXPECT_NEAR(s.e[4], 10, 1e-5);
}

// Detector 1 at 2 + E degrees, 2 at 12 + E, 3 at 22 + E for steps E = 0 to 19; the angle
// limits 10..25 and the encoder ranges cut them.
TEST_F(T3X5GatherRun, AngleLimitsAndEncoderRangesChooseThePoints)
{
    rawruns::T3X5CalibrationSpec cal = ThreeDetectors();
    cal.smallestAngle = 10;
    cal.largestAngle = 25;
    // One pair of encoder limits per detector, applied together with the angle limits. Both kinds
    // include their ends: detector 1 keeps E = 8 at exactly 10 degrees, and detector 2 keeps both
    // E = 5 and E = 8. A pair may reach beyond the scan, as 0 to 100 and -50 to 2 do.
    cal.encoderLimits = {{0, 100}, {5, 8}, {-50, 2}};
    Calibration(cal);
    Raw("scan.raw", {3, rawruns::T3X5Form::Keyword, true, {Scan(0, 20)}, ""});
    const ProgramRun run = Gather({"scan"});
    ASSERT_EQ(run.status, 0) << run.output;
    // Only the first n values of x are points. Cutting the vector there makes the size checks
    // below count points and not storage.
    auto angles = [](const Spectrum& s) { return std::vector<float>(s.x.begin(), s.x.begin() + s.n); };
    // Detector 1: E = 8 to 19 (10 to 21 degrees, all in range).
    const Spectrum first = Block("scan.sq", 1);
    ASSERT_EQ(first.n, 12);
    EXPECT_NEAR(first.x[0], 10, 1e-4);
    EXPECT_NEAR(first.y[0], 100 + 4 * 8, 1e-4);
    // Detector 2: E = 5 to 8 by its range; 17 to 20 degrees.
    const std::vector<float> second = angles(Block("scan.sq", 2));
    ASSERT_EQ(second.size(), 4u);
    EXPECT_NEAR(second.front(), 17, 1e-4);
    EXPECT_NEAR(second.back(), 20, 1e-4);
    // Detector 3: E = 0 to 2 by its range; 22 to 24 degrees.
    const std::vector<float> third = angles(Block("scan.sq", 3));
    ASSERT_EQ(third.size(), 3u);
    EXPECT_NEAR(third.front(), 22, 1e-4);
}

TEST_F(T3X5GatherRun, ABlockEndingAtAWordLineIsNotUsed)
{
    Calibration(ThreeDetectors());
    // The word line closes the second block, and that block is then dropped as a whole although
    // its three rows are complete. The first block is unaffected, so the output ends after its
    // three spectra.
    Raw("scan.raw", {3, rawruns::T3X5Form::Keyword, true, {Scan(10, 5), Scan(40, 3)}, "END OF FILE"});
    const ProgramRun run = Gather({"scan"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\n 5 1 1\n 3 2 -1\n"), std::string::npos) << run.output;
    ExpectScan(Block("scan.sq", 3), 3, 10, 5);
    Block("scan.sq", 4, kSpectrumNoBlock);
}

// In a GENIE file the first block's size would not hold the second block's spectra.
TEST_F(T3X5GatherRun, TheLargestBlockSizesTheOutput)
{
    format = "GENIE";
    Calibration(ThreeDetectors());
    // The first block has 2 steps and the second 12. Block 6, the last spectrum of the larger set,
    // is the one that would suffer if the file were sized from the first block.
    Raw("scan.raw", {3, rawruns::T3X5Form::Keyword, true, {Scan(10, 2), Scan(40, 12)}, ""});
    const ProgramRun run = Gather({"scan"});
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectScan(Block("scan.sq", 1), 1, 10, 2);
    ExpectScan(Block("scan.sq", 6), 3, 40, 12);
}

TEST_F(T3X5GatherRun, AStepWithoutCountTimeIsLeftOutWithANote)
{
    Calibration(ThreeDetectors());
    rawruns::T3X5Block block = Scan(10, 5);
    block.countTime[2] = 0;
    Raw("scan.raw", {3, rawruns::T3X5Form::Keyword, true, {block}, ""});
    const ProgramRun run = Gather({"scan"});
    ASSERT_EQ(run.status, 0) << run.output;
    // The message counts rows from 1, so row 3 is countTime[2], the step at encoder 12. Its point
    // at 14 degrees is the one missing from the expected angles, and the points after it move up
    // without a gap.
    EXPECT_NE(run.output.find("Raw file scan.raw, row 3 of slot 1 (line 8): count time 0.0 is not positive; the step is left out"),
              std::string::npos)
        << run.output;
    const Spectrum s = Block("scan.sq", 1);
    const std::vector<float> expected{12, 13, 15, 16};
    ASSERT_EQ(s.n, 4);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(s.x[i], expected[i], 1e-4);
}

TEST_F(T3X5GatherRun, ADetectorWithoutNormalisationHasNoPoints)
{
    rawruns::T3X5CalibrationSpec cal = ThreeDetectors();
    cal.normalisation = {1, 0, 4};
    Calibration(cal);
    Raw("scan.raw", {3, rawruns::T3X5Form::Keyword, true, {Scan(10, 5)}, ""});
    const ProgramRun run = Gather({"scan"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Detector 2 has the normalisation factor 0.0: its spectra have no points"), std::string::npos)
        << run.output;
    // The spectrum is written with no points instead of being skipped. Detector 3 therefore stays
    // in block 3, and the rule that block numbers follow detector numbers holds.
    EXPECT_EQ(Block("scan.sq", 2).n, 0);
    ExpectScan(Block("scan.sq", 3), 3, 10, 5);
}

// Two files to one set, the FullProf answer with its lines, then a second set without them.
TEST_F(T3X5GatherRun, TheDialogueGathersSeveralFilesAndSets)
{
    Calibration(ThreeDetectors());
    Raw("a.raw", {3, rawruns::T3X5Form::Keyword, true, {Scan(10, 5)}, ""});
    Raw("b.raw", {3, rawruns::T3X5Form::OlderColumns, true, {Scan(40, 3)}, ""});
    // Each line answers one question in the order asked, and an empty line takes the default or
    // says there is no more. A question added to or removed from the dialogue shifts every answer
    // after it.
    const std::string input =
        "\n"        // calibration: the default
        "\n"        // raw data directory
        "a.raw\n"   // data file
        "b\n"       // additional file, no extension
        "\n"        // no more
        "\n"        // FullProf (the default)
        "set\n"     // output
        "b.xyz\n"   // NEW DATA SET: unknown extension
        "missing\n" // NEW DATA SET: no such file
        "b.raw\n"   // "Can't read file": the data file
        "\n"        // no more
        "n\n"       // HVZP
        "other.pre\n"
        "\n";       // no more sets
    const ProgramRun run = Gather({}, input);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string lines = " Sorry, this option not yet available, \n output will be to HVZP format\n"
                              " Please run RawMerge to obtain FP data file\n";
    const auto at = run.output.find(lines);
    EXPECT_NE(at, std::string::npos) << run.output;
    // The notice about FullProf must appear once only: the first set takes that default, while the
    // second answers n.
    EXPECT_EQ(run.output.find(lines, at + 1), std::string::npos);
    EXPECT_NE(run.output.find("Unknown input file extension"), std::string::npos);
    EXPECT_NE(run.output.find("Can't read file missing.RAW"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" NEW DATA SET"), std::string::npos);
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"other.sq", "set.sq"}));
    ExpectScan(Block("set.sq", 2), 2, 10, 5);
    // Files gathered into one set are appended like blocks of one file. Detector 2 of b.raw, the
    // second file, is therefore block 3 + 2 = 5.
    ExpectScan(Block("set.sq", 5), 2, 40, 3);
    ExpectScan(Block("other.sq", 1), 1, 40, 3);
    Block("other.sq", 4, kSpectrumNoBlock);
}

// An additional file that is a folder stops the program naming it; the set is not written.
TEST_F(T3X5GatherRun, AnAdditionalFileThatCannotBeReadStops)
{
    Calibration(ThreeDetectors());
    Raw("a.raw", {3, rawruns::T3X5Form::Keyword, true, {Scan(10, 5)}, ""});
    std::filesystem::create_directory(dir / "folder.raw");
    // The answers go on after folder.raw and would complete the set and name its output. The empty
    // list of outputs thus shows that the program stopped at the folder and did not just run out
    // of input.
    const ProgramRun run = Gather({}, "\n\na.raw\nfolder.raw\n\n\nset\n\n");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Cannot read raw file folder."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" (a folder)"), std::string::npos) << run.output;
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
}

TEST_F(T3X5GatherRun, ASixthBlockEndsTheSetAsTheSixthFileDoes)
{
    Calibration(ThreeDetectors());
    Raw("six.raw", {3, rawruns::T3X5Form::Keyword, true, std::vector<rawruns::T3X5Block>(6, Scan(10, 2)), ""});
    Raw("five.raw", {3, rawruns::T3X5Form::Keyword, true, std::vector<rawruns::T3X5Block>(5, Scan(10, 2)), ""});
    // six.raw breaks the limit of five by itself. five.raw just fits, and adding it again brings
    // the sixth block. Both times the set is dropped and the next data set is asked for, until the
    // empty line ends the run with status 0.
    const ProgramRun run = Gather({}, "\n\nsix.raw\nfive.raw\nfive.raw\n\n");
    ASSERT_EQ(run.status, 0) << run.output;
    // The text runs on into the next question, so a match also proves that the program returned
    // straight to a new data set. It is searched for twice, once for each way of reaching the
    // limit.
    const std::string message = " Maximum no of runs is   5\n\n NEW DATA SET";
    const auto at = run.output.find(message);
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(message, at + 1), std::string::npos) << run.output;
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
}

struct FailureCase {
    const char* name;
    std::vector<std::string> arguments;
    // Any part of the program's output may match, so a case can give just the piece of the message
    // that identifies the failure.
    const char* message;
    bool withCalibration = true;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class T3X5ArgumentFailures : public T3X5GatherRun, public ::testing::WithParamInterface<FailureCase> {};

// Every case gets the same set of input files and its arguments choose among them. Unlike in the
// dialogue, where some of these mistakes lead to another question, a run with arguments has to end
// with status 1.
TEST_P(T3X5ArgumentFailures, EndWithTheMessageAStatusOfOneAndNoOutput)
{
    if (GetParam().withCalibration) Calibration(ThreeDetectors());
    Raw("scan.raw", {3, rawruns::T3X5Form::Keyword, true, {Scan(10, 5)}, ""});
    Raw("six.raw", {3, rawruns::T3X5Form::Keyword, true, std::vector<rawruns::T3X5Block>(6, Scan(10, 2)), ""});
    dir.Write("short.raw", "BLOCK\nMONITOR\n10\nENCR CTIME D1 D2 D3\n1 1 5 6 7\n2 1 5 6\n");
    dir.Write("monitor.raw", "BLOCK\nMONITOR DENC\nlots 3\nENCR CTIME D1 D2 D3\n1 1 5 6 7\n");
    std::filesystem::create_directory(dir / "folder.raw");
    // Opening a fifo for reading waits until someone opens it for writing, and nobody does here.
    // The program has to look at the file type before it opens the file, or this case hangs
    // instead of failing.
    ASSERT_EQ(::mkfifo((dir / "fifo.raw").c_str(), 0600), 0);
    // The link has to be judged by what it points to. Reading the device would simply give an
    // empty file, and the message would then not name the real cause.
    std::filesystem::create_symlink("/dev/null", dir / "device.raw");
    const ProgramRun run = Gather(GetParam().arguments);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
}

// The messages are compared to the letter, including the upper-case extension that the program
// shows: none.raw is reported as none.RAW. NoCalibration is the one case that runs without
// cal.prm.
INSTANTIATE_TEST_SUITE_P(
    T3X5Arguments, T3X5ArgumentFailures,
    ::testing::Values(FailureCase{"SumToSum", {"scan.sum", "out.sum"}, "Illegal combination"},
                      FailureCase{"NoCalibration", {"scan"}, "No default calibration file found", false},
                      FailureCase{"UnknownInput", {"scan.dat"}, "Unknown input file extension"},
                      FailureCase{"MissingFile", {"none.raw"}, "Can't read file none.RAW"},
                      FailureCase{"ShortRow", {"short"}, "short.raw, line 6: the row ends before its 5 numbers"},
                      FailureCase{"MonitorNotANumber", {"monitor"}, "line 3: the value 'lots' of MONITOR is not a number"},
                      FailureCase{"SixBlocks", {"six"}, "Maximum no of runs is   5"},
                      // A file that is there but cannot be read is named, not taken for a missing one.
                      FailureCase{"Folder", {"folder"}, "Cannot read raw file folder.RAW (a folder)"},
                      FailureCase{"Fifo", {"fifo"}, "Cannot read raw file fifo.RAW (not a plain file)"},
                      FailureCase{"LinkToADevice", {"device"}, "Cannot read raw file device.RAW (not a plain file)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(T3X5GatherRun, TheEndOfInputAtAQuestionEndsWithAMessage)
{
    Calibration(ThreeDetectors());
    Raw("scan.raw", {3, rawruns::T3X5Form::Keyword, true, {Scan(10, 5)}, ""});
    // The four answers cover the calibration, the raw data directory, the data file and the end of
    // the file list, so the input runs out at the output question. An empty line there would
    // choose the default; the end of input must not, and so nothing is written.
    const ProgramRun run = Gather({}, "\n\nscan.raw\n\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("End of input at the question \"FullProf or HVZP output\""), std::string::npos)
        << run.output;
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
}

}  // namespace
