// The older build of the library that ReducedViewer runs on: no DATAE format (a DATAE word
// reads and writes DATA blocks) and only the older calibration headers. Each case is also run
// on the standard build, where the same word or header means something else.
#include "PlotTestSupport.h"
#include "ViewerDataFiles.h"

#include "fileio_WIN/Calibration.h"
#include "fileio_WIN/Files.h"

#include <sstream>

namespace {

// Checks how the choice of library build changes the meaning of the same format word or
// calibration header. SetUp of the base fixture goes back to the standard build, so a test calls
// Select before it reads or writes. Spectra pass through ReadSpectrum or through the open, write
// and close calls, calibrations through OpenRead on unit 1 and then ReadCalibration, which takes
// the same unit. Small files written by hand supply the numbers.
class OlderBuild : public PlotProgramTest {
protected:
    void Select(bool older)
    {
        windowed::SelectBuild(older ? windowed::Build::Older : windowed::Build::Standard);
    }
};

struct DataECase {
    const char* label;
    bool older;
    float firstError, lastError;  // the file holds 0.25 and 0.75
};
// The older build leaves the third column unused and gives both points the error 0.01. With y at
// 10 and 20 the errors are still equal, so the value is a constant and not a share of y.
class DataEWord : public OlderBuild, public testing::WithParamInterface<DataECase> {};

TEST_P(DataEWord, ReadsADataEFile)
{
    dir_.Write("errors.dat", " 2\n with errors\n 1.5 10 0.25\n 2.5 20 0.75\n");
    Prepare("");
    Select(GetParam().older);
    Spectrum s;
    std::string format = "DATAE";
    int status = 0;
    ReadSpectrum(s, "errors.dat", 1, format, status);
    ASSERT_EQ(status, kSpectrumDone);
    // The count is asserted before the arrays are indexed, since a short read would otherwise be
    // followed by an access past their ends.
    ASSERT_EQ(s.n, 2);
    EXPECT_EQ(s.x[0], 1.5f);
    EXPECT_EQ(s.x[1], 2.5f);
    EXPECT_EQ(s.y[0], 10.0f);
    EXPECT_EQ(s.y[1], 20.0f);
    EXPECT_EQ(s.e[0], GetParam().firstError);
    EXPECT_EQ(s.e[1], GetParam().lastError);
    EXPECT_EQ(s.title, " with errors");
    EXPECT_FALSE(s.histogram);
    EXPECT_EQ(s.spectrumNumber, 1);
}

INSTANTIATE_TEST_SUITE_P(ReducedViewer, DataEWord,
                         testing::Values(DataECase{"OlderReadsItAsData", true, 0.01f, 0.01f},
                                         DataECase{"StandardReadsTheErrors", false, 0.25f, 0.75f}),
                         [](const testing::TestParamInfo<DataECase>& info) { return std::string(info.param.label); });

struct OutputCase {
    const char* label;
    bool older;
    const char* format;
    int valuesPerPoint;
};
// The output is a count, a title and one line for each point. Line index 2 holds the point (1, 3)
// and index 3 the point (2, 4), which is why x is i - 1 and y is i + 1. Of the third number in a
// DATAE line just its presence is checked.
class DataEOutput : public OlderBuild, public testing::WithParamInterface<OutputCase> {};

TEST_P(DataEOutput, WritesPointLinesOfTheBuildsFormat)
{
    Prepare("");
    Select(GetParam().older);
    int status = 0;
    OpenSpectrumOutput("out.dat", GetParam().format, 2, status);
    ASSERT_EQ(status, kSpectrumDone);
    Spectrum s = PointSpectrum({1, 2}, {3, 4});
    WriteSpectrum(s, status);
    // Closing comes before reading back, so that lines still held in a buffer reach the file.
    CloseSpectrumOutput();
    const std::vector<std::string> lines = SplitLines(dir_.Read("out.dat"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], " 2");
    for (int i = 2; i < 4; ++i) {
        std::istringstream in(lines[static_cast<std::size_t>(i)]);
        std::vector<float> values;
        for (float v; in >> v;) values.push_back(v);
        ASSERT_EQ(static_cast<int>(values.size()), GetParam().valuesPerPoint) << lines[static_cast<std::size_t>(i)];
        EXPECT_EQ(values[0], static_cast<float>(i - 1));
        EXPECT_EQ(values[1], static_cast<float>(i + 1));
    }
}

INSTANTIATE_TEST_SUITE_P(ReducedViewer, DataEOutput,
                         testing::Values(OutputCase{"OlderWritesDataForDataE", true, "DATAE", 2},
                                         OutputCase{"OlderWritesData", true, "DATA", 2},
                                         OutputCase{"StandardWritesErrorsForDataE", false, "DATAE", 3}),
                         [](const testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.label); });

// Calibration bodies of one angle and one detector, in the layouts of versions 1 and 2; the
// angle 10 degrees, the detector at 30 degrees, X1 = 1 (stored times 1e-6).
const std::string kVersion1Body = "1 1\n"
                                  "0.5 10.0 2.0 1 1 1\n"
                                  "4 5 6 1 1 1\n"
                                  "0.7 0.8\n"
                                  "7 8 9 1 1 1\n"
                                  "1.0 2.0 3.0\n"
                                  "30.0 1.5 0.1 1 0\n"
                                  "10 900\n"
                                  "1 1\n"
                                  "0 1\n"
                                  "0 2\n";
// This layout has a line more at the start, longer parameter lines, another number on the detector
// line and a closing 0, so reading it as version 1 would put numbers into the wrong fields. The
// 90, fifth in its line, comes back as p.t[4].
const std::string kVersion2Body = "1 0 0\n"
                                  "1 1 1\n"
                                  "0.5 10.0 2.0 1 1 1\n"
                                  "4 5 6 7 8 9 1 1 1 1 1 1\n"
                                  "1.0 1.0 1 1\n"
                                  "0 0 0 0 90 1 1 1 1 1\n"
                                  "1.0 2.0 3.0\n"
                                  "30.0 1.5 0.1 1 0 0\n"
                                  "10 900\n"
                                  "1 1\n"
                                  "0 1\n"
                                  "0 2\n"
                                  "0\n";

struct HeaderCase {
    const char* label;
    bool older;
    const char* header;
    // The body must have the layout of the expected version, because the values are checked along
    // with the version number.
    const std::string* body;
    int version;
};
class CalibrationHeader : public OlderBuild, public testing::WithParamInterface<HeaderCase> {};

// Angles come back in radians: 10 degrees is about 0.1745 and 30 degrees about 0.5236. VEXA is
// expected even where the header names no instrument, so it acts as the default.
TEST_P(CalibrationHeader, GivesTheVersionOfTheBuild)
{
    const HeaderCase& c = GetParam();
    dir_.Write("cal.prm", std::string(c.header) + "\n" + *c.body);
    Prepare("");
    Select(c.older);
    ASSERT_EQ(OpenRead(1, "cal.prm", ""), 0);
    CalibrationParameters p;
    ReadCalibration(1, p);
    EXPECT_EQ(p.version, c.version);
    EXPECT_EQ(p.instrument, "VEXA");
    EXPECT_EQ(p.nA, 1);
    EXPECT_EQ(p.nD, 1);
    EXPECT_FLOAT_EQ(p.a[0], 10.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(p.d1[0], 30.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(p.x[0], 1e-6f);
    EXPECT_EQ(p.e2[0][0], 900);
    // T5 is 90 degrees in a version 2 file; version 1 has none.
    EXPECT_FLOAT_EQ(p.t[4], c.version == 2 ? 1.5707963f : 0.0f);
}

// RUN V2 CALIBRATION separates the builds: the older one needs the full words CALIBRATION
// PARAMETERS V2 and takes this header as version 1, while the standard one accepts V2 alone.
INSTANTIATE_TEST_SUITE_P(
    ReducedViewer, CalibrationHeader,
    testing::Values(
        HeaderCase{"OlderFullVersion2Header", true, "CALIBRATION PARAMETERS V2", &kVersion2Body, 2},
        HeaderCase{"OlderV2AloneIsVersion1", true, "RUN V2 CALIBRATION", &kVersion1Body, 1},
        HeaderCase{"StandardV2AloneIsVersion2", false, "RUN V2 CALIBRATION", &kVersion2Body, 2},
        HeaderCase{"OlderKnowsNoVersion3", true, "VEXA CALIBRATION PARAMETERS V3", &kVersion1Body, 1},
        HeaderCase{"OlderCalibrationWordIsVersion1", true, "CALIBRATION", &kVersion1Body, 1}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.label); });

// The file states no counts, so the reader relies on fixed sizes and a line too few would shift
// all that follows. Here 12.0 in the first line is the second angle, whereas in a version 1 file
// the number in that place is the first.
TEST_F(OlderBuild, AFirstLineOfNumbersIsVersion0InTheOlderBuild)
{
    // Version 0: no header; two angles, twelve detectors, one group.
    std::string text = "0.5 12.0 2.0 1 1 1\n4 5 6 1 1 1\n";
    for (int d = 1; d <= 12; ++d) text += std::to_string(10 * d) + ".0 1.5 0.1 1 0\n";
    // Two angles give two pairs on a detector's line; 800, the end of the second pair, comes back
    // as e2[11][1] for the twelfth detector.
    for (int d = 1; d <= 12; ++d) text += "10 900 20 800\n";
    text += "0 0\n";
    for (int d = 1; d <= 12; ++d) text += "0\n0\n";
    dir_.Write("cal.prm", text);
    Prepare("");
    Select(true);
    ASSERT_EQ(OpenRead(1, "cal.prm", ""), 0);
    CalibrationParameters p;
    ReadCalibration(1, p);
    EXPECT_EQ(p.version, 0);
    EXPECT_EQ(p.nA, 2);
    EXPECT_EQ(p.nD, 12);
    EXPECT_FLOAT_EQ(p.a[1], 12.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(p.d1[11], 120.0f * 0.017453292f);
    EXPECT_EQ(p.e2[11][1], 800);
}

}  // namespace
