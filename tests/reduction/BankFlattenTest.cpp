// BankFlatten run as a user runs it, on prepared spectra that are parabolas in 2 theta with
// narrow bumps on the vanadium reflections: bridging takes the bumps away where their window lies
// inside the data and the quadratic smoothing keeps the parabola, so the result is the parabola.
#include "fileio_WIN/DataFormats.h"
#include "reduction/BankFlatten.h"
#include "tests/reduction/RawRunWriter.h"
#include "tests/reduction/ReducedDataFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <ostream>

namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;

// A curve that quadratic smoothing can reproduce. Its top lies at 122.5 degrees, so it rises
// through the whole data range: with scale 1 it is 81.4 at 30 degrees, 100 at 60 and 113.6 at 100.
double Parabola(double angle, double scale) { return scale * (100 + 0.5 * (angle - 60) - 0.004 * (angle - 60) * (angle - 60)); }

// 2 theta of reflection N at 1.5 angstrom on the lattice 3.024.
double Reflection(int N) { return 2 * std::asin(std::sqrt(N) * 1.5 / (2 * 3.024)) * kDeg; }

// GoogleTest builds a new fixture for each test, so a test starts with cal.prm alone and the
// directory listings compared below can be complete ones.
class BankFlattenRun : public ::testing::Test {
protected:
    TempDirectory dir;
    rawruns::CalibrationSpec cal;

    BankFlattenRun()
    {
        cal.positions = 1;
        cal.detectors = 2;
        cal.wavelength = 1.5f;
        cal.resolution = {0, 0, 1};  // FWHM 1 degree
        dir.Write("cal.prm", rawruns::CalibrationText(cal));
    }

    // Block 1 from 30 to 100 degrees (701 points, more than a detector's 500 channels); block 2
    // from 40 degrees, so the window of the first reflection (41.06 +- 1.5) starts before it.
    void WritePrepared(const std::string& name, double scale, float error, const std::string& user, bool bumps = true,
                       int trim = 0)
    {
        std::vector<Spectrum> blocks;
        for (int b = 1; b <= 2; ++b) {
            std::vector<float> x, y, e;
            const int first = b == 1 ? 300 : 400;
            // The angle comes from an integer count of tenths, so no rounding error builds up
            // along the block. With trim 0 the blocks have 701 and 601 points; trim 1 drops the
            // last point of both, giving 700 and 600.
            for (int i = first; i <= 1000 - trim; ++i) {
                const double angle = i / 10.0;
                double value = Parabola(angle, scale);
                // The square-root test keeps the argument of asin below 1. N = 16 gives 4 * 1.5 =
                // 6.0 and passes; N = 18 gives 6.36 and is left out, as its Reflection would be
                // NaN and spoil the values it was added to. The bumps are 8 high whatever the
                // scale.
                if (bumps)
                    for (int N = 2; N <= 18 && std::sqrt(N) * 1.5 < 6.048; N += 2)
                        value += 8 * std::exp(-0.5 * std::pow((angle - Reflection(N)) / 0.15, 2));
                x.push_back(static_cast<float>(angle));
                y.push_back(static_cast<float>(value));
                e.push_back(error);
            }
            blocks.push_back(spectra::Block(x, y, e, user, name + " title", b));
        }
        spectra::WriteFile(dir / name, blocks);
    }

    // Answers go in one per line, in the order calibration, empty instrument, vanadium, container.
    // A half-width line follows a name that was given; an empty name skips that pass together with
    // its half-width line.
    ProgramRun Run(const std::string& answers)
    {
        return RunBuiltProgram("BankFlatten", {}, answers, dir.path(), {{"HVZP_FORMAT", "TEXT"}});
    }

    std::vector<std::string> Files() const { return dir.Names(); }
};

TEST_F(BankFlattenRun, BridgesTheReflectionsInsideTheDataAndKeepsTheErrors)
{
    WritePrepared("van.pre", 1.0, 0.5f, "van-user");
    const ProgramRun run = Run("cal\n\nvan\n\n\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Program BankFlatten (v3.1)"), std::string::npos);
    EXPECT_NE(run.output.find("Writing block:  2 to file: van.PRE"), std::string::npos) << run.output;
    // The input found in lower case; the output under ".PRE".
    EXPECT_EQ(Files(), (std::vector<std::string>{"cal.prm", "van.PRE", "van.pre"}));
    for (int b = 1; b <= 2; ++b) {
        const Spectrum s = spectra::Read(dir / "van.PRE", b);
        ASSERT_EQ(s.n, b == 1 ? 701 : 601);
        EXPECT_EQ(s.spectrumNumber, b);
        for (int i = 0; i < s.n; ++i) {
            const std::size_t at = static_cast<std::size_t>(i);
            const double angle = s.x[at];
            // Exact comparison: the errors must come through bridging and smoothing unchanged, and
            // 0.5 has an exact float value that text output does not blur.
            EXPECT_EQ(s.e[at], 0.5f);
            // Block 2 keeps the first reflection's bump (its window starts before the data).
            if (b == 2 && std::abs(angle - Reflection(2)) < 0.1) {
                // At 0.1 degrees from the centre the bump still adds 8 exp(-0.22), about 6.4, so
                // asking for 1 leaves room for the smoothing to lower it.
                EXPECT_GT(s.y[at], Parabola(angle, 1.0) + 1.0) << "block 2 at " << angle;
                continue;
            }
            // The rest of the unbridged window, about 39.6 to 42.6 degrees, holds the flanks of
            // the bump as the smoothing leaves them, so no value is expected there.
            if (b == 2 && std::abs(angle - Reflection(2)) < 1.5) continue;
            EXPECT_NEAR(s.y[at], Parabola(angle, 1.0), 2e-3 * Parabola(angle, 1.0)) << "block " << b << " at " << angle;
        }
    }
}

TEST_F(BankFlattenRun, ReplacedPreparedFileIsKeptWithATilde)
{
    WritePrepared("van.PRE", 1.0, 0.5f, "van-user");
    const std::string before = dir.Read("van.PRE");
    const ProgramRun run = Run("cal\n\nvan\n0\n\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"cal.prm", "van.PRE", "van.PRE~"}));
    EXPECT_EQ(dir.Read("van.PRE~"), before);
    // Half-width 0 still bridges: the bump at the second reflection is gone.
    const Spectrum s = spectra::Read(dir / "van.PRE", 1);
    // Index of the grid point nearest the reflection: Reflection(4) is about 59.48 degrees, which
    // rounds to 595 tenths, and block 1 starts at 300 tenths, so the index is 295 (59.5 degrees).
    // Without bridging the value there would be nearly 8 too high.
    const std::size_t at = static_cast<std::size_t>(std::lround(Reflection(4) * 10)) - 300;
    EXPECT_NEAR(s.y[at], Parabola(s.x[at], 1.0), 0.05);
}

TEST_F(BankFlattenRun, EmptyInstrumentSubtractedFromItsInputAndHeadersTakenFromIt)
{
    WritePrepared("mtb.PRE", 0.2, 0.3f, "mtb-user", false);
    WritePrepared("van.PRE", 1.0, 0.5f, "van-user");
    WritePrepared("can.PRE", 0.5, 0.4f, "can-user", false);
    // The empty instrument smoothed (and replaced), the container smoothed with half-width 3.
    const ProgramRun run = Run("cal\nmtb\n2\nvan\n\ncan\n3\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"cal.prm", "can.PRE", "can.PRE~", "mtb.PRE", "mtb.PRE~", "van.PRE",
                                                 "van.PRE~"}));
    for (int b = 1; b <= 2; ++b) {
        const Spectrum v = spectra::Read(dir / "van.PRE", b);
        // The prepared files differ in user and title, so these checks tell the sources apart: the
        // user comes from the empty instrument, the title from the file being smoothed.
        EXPECT_EQ(v.user, "mtb-user");
        EXPECT_EQ(v.title, "van.PRE title");
        const Spectrum c = spectra::Read(dir / "can.PRE", b);
        EXPECT_EQ(c.user, "mtb-user");
        EXPECT_EQ(c.title, "can.PRE title");
        for (int i = 0; i < c.n; i += 37) {
            const std::size_t at = static_cast<std::size_t>(i);
            // The container is expected at its own scale 0.5, not at 0.5 - 0.2 = 0.3: the empty
            // instrument lends it the user but takes nothing off its values.
            EXPECT_NEAR(c.y[at], Parabola(c.x[at], 0.5), 1e-3 * Parabola(c.x[at], 0.5));
            EXPECT_EQ(c.e[at], 0.4f);
        }
    }
}

TEST_F(BankFlattenRun, HalfWidthZeroSkipsTheEmptyInstrumentAndContainerOutputs)
{
    WritePrepared("mtb.PRE", 0.2, 0.3f, "mtb-user", false);
    WritePrepared("van.PRE", 1.0, 0.5f, "van-user");
    WritePrepared("can.PRE", 0.5, 0.4f, "can-user", false);
    const ProgramRun run = Run("cal\nmtb\n0\nvan\n\ncan\n0\n");
    ASSERT_EQ(run.status, 0) << run.output;
    // The absence of mtb.PRE~ and can.PRE~ shows that those two files were not rewritten. The
    // vanadium has an empty half-width answer, and its pass still replaces van.PRE.
    EXPECT_EQ(Files(), (std::vector<std::string>{"cal.prm", "can.PRE", "mtb.PRE", "van.PRE", "van.PRE~"}));
}

struct Stop {
    std::string name;
    std::string answers;
    std::string message;
};
void PrintTo(const Stop& s, std::ostream* out) { *out << s.name; }

class BankFlattenStops : public BankFlattenRun, public ::testing::WithParamInterface<Stop> {};

TEST_P(BankFlattenStops, NameTheProblemAndWriteNothing)
{
    // Trim 1 makes the empty instrument one point shorter than the vanadium (700 against 701),
    // which the row on differing lengths needs. The other two rows do not name mtb.
    WritePrepared("mtb.PRE", 0.2, 0.3f, "mtb-user", false, 1);
    WritePrepared("van.PRE", 1.0, 0.5f, "van-user");
    const auto before = Files();
    const std::string vanadium = dir.Read("van.PRE");
    const ProgramRun run = Run(GetParam().answers);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(dir.Read("van.PRE"), vanadium);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BankFlattenStops,
    ::testing::Values(
        Stop{"HalfWidthAbove41", "cal\n\nvan\n50\n",
             "The answer 50 to \"Enter nr of smooth pts\" for van.PRE is beyond the largest half-width 41"},
        Stop{"EmptyInstrumentOfOtherLength", "cal\nmtb\n0\nvan\n\n",
             "Block 1 of file van.PRE has 701 points, but block 1 of the empty-instrument file mtb.PRE has 700"},
        Stop{"CalibrationNotThere", "nocal\n", "Cannot open calibration file nocal.PRM"}),
    [](const auto& info) { return info.param.name; });

// Each pass's .PRE is put in place when the pass ends (the file it replaces kept as NAME~): a
// later stop keeps it and gives up only the pass under way.
struct LaterStop {
    std::string name;
    std::string answers;
    std::string message;
    std::vector<std::string> files;  // after the stop
};
void PrintTo(const LaterStop& s, std::ostream* out) { *out << s.name; }

class BankFlattenLaterStops : public BankFlattenRun, public ::testing::WithParamInterface<LaterStop> {};

TEST_P(BankFlattenLaterStops, KeepTheFinishedPasses)
{
    WritePrepared("mtb.PRE", 0.2, 0.3f, "mtb-user", false);
    WritePrepared("van.PRE", 1.0, 0.5f, "van-user");
    const std::string vanadium = dir.Read("van.PRE");
    // A directory with a container's name: it exists but cannot be read as a spectrum file, which
    // is a different failure from the missing nocan.PRE.
    std::filesystem::create_directory(dir / "folder.PRE");
    const ProgramRun run = Run(GetParam().answers);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
    EXPECT_EQ(Files(), GetParam().files);
    EXPECT_EQ(dir.Read("van.PRE~"), vanadium);
    // The vanadium pass bridged the reflections: the bump at the second one is gone.
    const Spectrum s = spectra::Read(dir / "van.PRE", 1);
    const std::size_t at = static_cast<std::size_t>(std::lround(Reflection(4) * 10)) - 300;
    EXPECT_NEAR(s.y[at], Parabola(s.x[at], 1.0), 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BankFlattenLaterStops,
    ::testing::Values(
        LaterStop{"ContainerMissing", "cal\n\nvan\n\nnocan\n5\n", "Cannot read block 1 of file nocan.PRE",
                  {"cal.prm", "folder.PRE", "mtb.PRE", "van.PRE", "van.PRE~"}},
        LaterStop{"ContainerIsAFolder", "cal\nmtb\n2\nvan\n\nfolder\n5\n", "folder.PRE",
                  {"cal.prm", "folder.PRE", "mtb.PRE", "mtb.PRE~", "van.PRE", "van.PRE~"}}),
    [](const auto& info) { return info.param.name; });

TEST(PreparedReflections, NineAtMostOnTheUnexpandedLattice)
{
    ReductionCalibration c;
    c.wavelength = 1.0f;
    c.resolutionW = 1.0f;
    const auto list = PreparedReflections(c);
    // At 1 angstrom N = 20 would still be reachable (4.47 against 6.048), so the end at 18 comes
    // from the list's own limit and not from the geometry.
    ASSERT_EQ(list.size(), 9u);
    EXPECT_EQ(list.back().N, 18);
    // The position is 2 theta in degrees: asin(1.4142 / 6.048) is about 13.5 degrees, doubled to
    // about 27.0.
    EXPECT_NEAR(list.front().position, 2 * std::asin(std::sqrt(2.0) / 6.048) * kDeg, 1e-4);
}

}  // namespace
