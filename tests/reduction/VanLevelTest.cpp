// VanLevel run as a user runs it (answers on standard input), on summed spectra whose values are
// parabolas in the channel number, which the quadratic smoothing keeps, with spikes outside the
// valid channels, which it must not touch; errors against the closed form of the filter weights;
// channel angles against 2 theta = A + atan(u / R).
#include "fileio_WIN/DataFormats.h"
#include "reduction/VanLevel.h"
#include "tests/reduction/RawRunWriter.h"
#include "tests/reduction/ReducedDataFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <ostream>

namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;

// Sum of squared central weights of the quadratic filter of half-width m: its central weight,
// 3 (3m^2 + 3m - 1) / ((2m-1)(2m+1)(2m+3)).
double CentralWeight(int m)
{
    return 3.0 * (3.0 * m * m + 3.0 * m - 1) / ((2.0 * m - 1) * (2.0 * m + 1) * (2.0 * m + 3));
}

// Point j (from 1) of block b: a parabola over the summed channel k of its segment, with a spike
// at channel 20, outside the valid channels 51..490.
float Value(int block, int j, float scale)
{
    const int k = (j - 1) % 500 + 1;
    if (k == 20) return 5000.0f;
    return scale * (100.0f + static_cast<float>(block) + 0.1f * static_cast<float>(k) - 0.0002f * static_cast<float>(k * k));
}

class VanLevelRun : public ::testing::Test {
protected:
    TempDirectory dir;
    rawruns::CalibrationSpec cal;

    VanLevelRun()
    {
        cal.wavelength = 4.5f;  // beyond every vanadium reflection: smoothing alone
        // Detector 2 has no valid channel at position 2.
        cal.Complete();
        cal.firstChannel[1] = {101, 600, 101};
        cal.lastChannel[1] = {980, 500, 980};
    }

    void WriteCalibration(int detectors = 12)
    {
        cal.detectors = detectors;
        if (detectors != 12) {
            cal.detectorAngle.clear();
            cal.detectorDistance.clear();
            cal.detectorHeight.clear();
            cal.firstChannel.clear();
            cal.lastChannel.clear();
            cal.polynomial.clear();
        }
        dir.Write("cal.prm", rawruns::CalibrationText(cal));
    }

    void WriteSums(const std::string& name, float scale, float error, const std::string& user, int points = 2000,
                   int blocks = 6)
    {
        std::vector<Spectrum> all;
        for (int b = 1; b <= blocks; ++b) {
            std::vector<float> x, y, e;
            for (int j = 1; j <= points; ++j) {
                x.push_back(2.0f * static_cast<float>(j) - 0.5f);
                y.push_back(Value(b, j, scale));
                e.push_back(error);
            }
            all.push_back(spectra::Block(x, y, e, user, name + " title", b));
        }
        spectra::WriteFile(dir / name, all);
    }

    ProgramRun Run(const std::string& answers)
    {
        return RunBuiltProgram("VanLevel", {}, answers, dir.path(), {{"HVZP_FORMAT", "TEXT"}});
    }

    std::vector<std::string> Files() const { return dir.Names(); }
};

TEST_F(VanLevelRun, SmoothsOnlyTheValidChannelsOfEachDetector)
{
    WriteCalibration();
    WriteSums("van.SUM", 1.0f, 0.5f, "van-user");
    WriteSums("can.SUM", 2.0f, 0.8f, "can-user");
    const ProgramRun run = Run("cal\n\nvan\n2\ncan\n\n\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Program VanLevel (v4.1)"), std::string::npos);
    EXPECT_NE(run.output.find("Reading calibration parameters from file cal.PRM"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Writing block:  6 to file: can.SUMS"), std::string::npos) << run.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"cal.prm", "can.SUM", "can.SUMS", "van.SUM", "van.SUMS"}));

    struct Pass {
        const char* file;
        float scale, error;
        int m;
    };
    for (const Pass& pass : {Pass{"van.SUMS", 1.0f, 0.5f, 2}, Pass{"can.SUMS", 2.0f, 0.8f, 5}}) {
        for (int b = 1; b <= 6; ++b) {
            const Spectrum s = spectra::Read(dir / pass.file, b);
            ASSERT_EQ(s.n, 2000) << pass.file;
            EXPECT_EQ(s.spectrumNumber, b);
            EXPECT_EQ(s.title, std::string(pass.file).substr(0, 4) + "SUM title");
            for (int j = 1; j <= 2000; ++j) {
                const std::size_t i = static_cast<std::size_t>(j - 1);
                const int k = (j - 1) % 500 + 1, segment = (j - 1) / 500 + 1;
                const bool emptyDetector = b == 4 && segment == 2;  // detector 2 at position 2
                const bool valid = k >= 51 && k <= 490 && !emptyDetector;
                const float expected = Value(b, j, pass.scale);
                EXPECT_NEAR(s.y[i], expected, 2e-4f * std::abs(expected)) << pass.file << " block " << b << " point " << j;
                // Central points of a valid range: the error shrinks by the root of the central weight.
                const bool central = valid && k >= 51 + pass.m && k <= 490 - pass.m;
                if (central) {
                    EXPECT_NEAR(s.e[i], pass.error * std::sqrt(CentralWeight(pass.m)), 1e-6)
                        << pass.file << " block " << b << " point " << j;
                }
                if (!valid) {
                    EXPECT_EQ(s.e[i], pass.error) << pass.file << " block " << b << " point " << j;
                }
            }
        }
    }
}

TEST_F(VanLevelRun, EmptyInstrumentReadAsItIsWhenNotSmoothed)
{
    WriteCalibration();
    WriteSums("mtb.SUM", 0.25f, 0.3f, "mtb-user");
    WriteSums("van.SUM", 1.0f, 0.5f, "van-user");
    const ProgramRun run = Run("cal\nmtb\n0\nvan\n3\n\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"cal.prm", "mtb.SUM", "van.SUM", "van.SUMS"}));
    for (int b = 1; b <= 6; ++b) {
        const Spectrum s = spectra::Read(dir / "van.SUMS", b);
        // The header of the empty-instrument block, the title of the vanadium.
        EXPECT_EQ(s.user, "mtb-user");
        EXPECT_EQ(s.title, "van.SUM title");
        EXPECT_EQ(s.spectrumNumber, b);
        const std::size_t at = 250;  // channel 251 of detector 1 of the block
        EXPECT_NEAR(s.y[at], Value(b, 251, 1.0f), 2e-4);
        EXPECT_NEAR(s.e[at], 0.5 * std::sqrt(CentralWeight(3)), 1e-6);
    }
}

TEST_F(VanLevelRun, SmoothedEmptyInstrumentKeepsItsErrorsAndServesAsReference)
{
    WriteCalibration();
    WriteSums("mtb.SUM", 0.25f, 0.3f, "mtb-user");
    WriteSums("van.dat", 1.0f, 0.5f, "van-user");
    // An answer with an extension: van.dat is read, van.SUMS written.
    const ProgramRun run = Run("cal\nmtb\n4\nvan.dat\n\n\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"cal.prm", "mtb.SUM", "mtb.SUMS", "van.SUMS", "van.dat"}));
    for (int b = 1; b <= 6; ++b) {
        const Spectrum m = spectra::Read(dir / "mtb.SUMS", b);
        EXPECT_NEAR(m.y[300], Value(b, 301, 0.25f), 1e-4);
        EXPECT_EQ(m.e[300], 0.3f);  // errors stay as read
        EXPECT_EQ(m.y[19], 5000.0f);  // channel 20 lies outside the valid channels
        const Spectrum v = spectra::Read(dir / "van.SUMS", b);
        EXPECT_NEAR(v.y[300], Value(b, 301, 1.0f), 2e-4);
        EXPECT_NEAR(v.e[300], 0.5 * std::sqrt(CentralWeight(9)), 1e-6);
    }
}

// A pass's .SUMS is complete and in place when the next question is asked: a later stop keeps
// it (in place of the previous file of that name) and gives up only the pass under way.
struct LaterStop {
    std::string name;
    std::string answers;
    std::string message;
    std::vector<std::string> files;  // after the stop
    bool vanadiumKept;               // van.SUMS is the new, smoothed file (else "previous")
    int points = 2000;               // of the vanadium blocks
};
void PrintTo(const LaterStop& s, std::ostream* out) { *out << s.name; }

class VanLevelLaterStops : public VanLevelRun, public ::testing::WithParamInterface<LaterStop> {};

TEST_P(VanLevelLaterStops, KeepTheFinishedPasses)
{
    const LaterStop& s = GetParam();
    WriteCalibration();
    WriteSums("van.SUM", 1.0f, 0.5f, "van-user", s.points);
    WriteSums("mtb.SUM", 0.25f, 0.3f, "mtb-user");
    dir.Write("van.SUMS", "previous\n");
    std::filesystem::create_directory(dir / "folder.SUM");
    const ProgramRun run = Run(s.answers);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(s.message), std::string::npos) << run.output;
    EXPECT_EQ(Files(), s.files);
    if (!s.vanadiumKept) {
        EXPECT_EQ(dir.Read("van.SUMS"), "previous\n");
    } else {
        for (int b = 1; b <= 6; ++b) EXPECT_NEAR(spectra::Read(dir / "van.SUMS", b).y[300], Value(b, 301, 1.0f), 2e-4);
    }
    if (std::find(s.files.begin(), s.files.end(), "mtb.SUMS") != s.files.end()) {
        for (int b = 1; b <= 6; ++b) EXPECT_NEAR(spectra::Read(dir / "mtb.SUMS", b).y[300], Value(b, 301, 0.25f), 1e-4);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VanLevelLaterStops,
    ::testing::Values(
        LaterStop{"ContainerMissing", "cal\nmtb\n4\nvan\n\nmissing\n\n\n", "missing.SUM",
                  {"cal.prm", "folder.SUM", "mtb.SUM", "mtb.SUMS", "van.SUM", "van.SUMS"}, true},
        LaterStop{"ContainerIsAFolder", "cal\nmtb\n4\nvan\n\nfolder\n\n\n", "folder.SUM",
                  {"cal.prm", "folder.SUM", "mtb.SUM", "mtb.SUMS", "van.SUM", "van.SUMS"}, true},
        LaterStop{"ContainerMissingWithoutEmptyInstrument", "cal\n\nvan\n\nmissing\n\n\n", "missing.SUM",
                  {"cal.prm", "folder.SUM", "mtb.SUM", "van.SUM", "van.SUMS"}, true},
        LaterStop{"VanadiumHalfWidthAbove41", "cal\nmtb\n3\nvan\n42\n",
                  "The answer 42 to \"Enter nr of smooth pts\" for van.SUM is beyond the largest half-width 41",
                  {"cal.prm", "folder.SUM", "mtb.SUM", "mtb.SUMS", "van.SUM", "van.SUMS"}, false},
        LaterStop{"ContainerHalfWidthBeyond41", "cal\n\nvan\n9\ncan\n-50\n", "The answer -50 to",
                  {"cal.prm", "folder.SUM", "mtb.SUM", "van.SUM", "van.SUMS"}, true},
        LaterStop{"ShortVanadiumBlocksAfterTheEmptyPass", "cal\nmtb\n2\nvan\n\n",
                  "Block 1 of file van.SUM has 1500 points; a summed block holds 2000",
                  {"cal.prm", "folder.SUM", "mtb.SUM", "mtb.SUMS", "van.SUM", "van.SUMS"}, false, 1500}),
    [](const auto& info) { return info.param.name; });

struct Stop {
    std::string name;
    int detectors;
    int points;       // of the vanadium blocks
    std::string answers;
    std::string message;
};
void PrintTo(const Stop& s, std::ostream* out) { *out << s.name; }

class VanLevelStops : public VanLevelRun, public ::testing::WithParamInterface<Stop> {};

TEST_P(VanLevelStops, NameTheProblemAndWriteNothing)
{
    const Stop& s = GetParam();
    WriteCalibration(s.detectors);
    WriteSums("van.SUM", 1.0f, 0.5f, "van-user", s.points);
    WriteSums("mtb.SUM", 1.0f, 0.5f, "mtb-user");
    const auto before = Files();
    const ProgramRun run = Run(s.answers);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(s.message), std::string::npos) << run.output;
    EXPECT_EQ(Files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VanLevelStops,
    ::testing::Values(
        Stop{"HalfWidthAbove41", 12, 2000, "cal\n\nvan\n42\n",
             "The answer 42 to \"Enter nr of smooth pts\" for van.SUM is beyond the largest half-width 41"},
        Stop{"NegativeHalfWidthBeyond41", 12, 2000, "cal\n\nvan\n-50\n", "The answer -50 to"},
        Stop{"CalibrationNotThere", 12, 2000, "nocal\n", "Cannot open calibration file nocal.PRM"},
        Stop{"TenDetectors", 10, 2000, "cal\n", "Calibration file cal.PRM has 10 detectors"},
        Stop{"ShortBlocks", 12, 1500, "cal\n\nvan\n\n",
             "Block 1 of file van.SUM has 1500 points; a summed block holds 2000"},
        Stop{"VanadiumMissing", 12, 2000, "cal\n\nnothere\n\n\n", "Cannot read block 1 of file nothere.SUM"},
        Stop{"InputEnds", 12, 2000, "cal\n\n", "Enter vanadium file"}),
    [](const auto& info) { return info.param.name; });

TEST_F(VanLevelRun, OutputNamedLikeTheInputIsRefused)
{
    WriteCalibration();
    WriteSums("van.SUMS", 1.0f, 0.5f, "van-user");
    const std::string before = dir.Read("van.SUMS");
    const ProgramRun run = Run("cal\n\nvan.SUMS\n\n\n");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("would replace its input"), std::string::npos) << run.output;
    EXPECT_EQ(dir.Read("van.SUMS"), before);
}

// ---- channel angles: beam along x, sample offsets and heights 0, so the channel point lies in
// the scattering plane at angle A + atan(u / R).
struct AngleCase {
    std::string name;
    int version;
    int channel;
};
void PrintTo(const AngleCase& c, std::ostream* out) { *out << c.name; }

class ChannelAngle : public ::testing::TestWithParam<AngleCase> {};

TEST_P(ChannelAngle, IsTheDetectorAngleTurnedByTheOffsetOnTheDetector)
{
    const AngleCase& c = GetParam();
    ReductionCalibration cal;
    cal.version = c.version;
    cal.positions = 2;
    cal.detectors = 12;
    cal.positionAngle = {static_cast<float>(10 / kDeg), static_cast<float>(35 / kDeg), 0};
    cal.groupHeightOffset = 0.3f;  // detectors 5 to 8 keep their height
    const std::size_t d = 5;       // detector 6
    cal.detectorAngle[d] = static_cast<float>(20 / kDeg);
    cal.detectorDistance[d] = 1.5f;
    cal.geometry = {0, 0, 0, 0, 0};  // version 2 on: the beam (200, 0, 0)
    double u = 0;
    const double f = 2.0 * c.channel - 0.5;
    if (c.version >= 2) {
        cal.channelPolynomial[d] = {0, 0.002f, -30.0f, 0, 0, 0};  // u = (0.002 f + 30) - 30
        u = 0.002 * f;
    } else {
        cal.detectorHeight[d] = -0.2f;  // level with the sample, which sits 0.2 below
        cal.channelOrder = 1;
        cal.channelPolynomial[d] = {10.0f, 0.002f, 0, 0, 0, 0};  // u = 0.002 (f - 10)
        u = 0.002 * (f - 10);
    }
    const ScatteringGeometry geometry(cal);
    const std::vector<float> angles = ChannelAngles(geometry, 2, 6, ChannelRange{c.channel, c.channel + 1});
    ASSERT_EQ(angles.size(), 2u);
    EXPECT_NEAR(angles[0], 35 + 20 + std::atan(u / 1.5) * kDeg, 2e-3);
}

INSTANTIATE_TEST_SUITE_P(Rows, ChannelAngle,
                         ::testing::Values(AngleCase{"CurrentCalibrationFirstChannel", 3, 51},
                                           AngleCase{"CurrentCalibrationLastChannel", 3, 490},
                                           AngleCase{"OlderCalibrationFirstChannel", 1, 51},
                                           AngleCase{"OlderCalibrationLastChannel", 1, 490}),
                         [](const auto& info) { return info.param.name; });

TEST(SumNames, OutputTakesTheSumsExtension)
{
    EXPECT_EQ(SumInputName("van"), "van.SUM");
    EXPECT_EQ(SumsOutputName("van"), "van.SUMS");
    EXPECT_EQ(SumInputName("dir/van.dat"), "dir/van.dat");
    EXPECT_EQ(SumsOutputName("dir/van.dat"), "dir/van.SUMS");
}

}  // namespace
