/*
 * Tests reading and writing spectra as TEXT, DATAE, DATA and GENIE, mostly by writing files into a
 * temporary directory and comparing what comes back. The status argument carries mode and result:
 * 0 on entry asks for a quiet call that returns a code, another value makes a failure end the
 * program, which CaptureStop catches. The codes are 1 done, 2 no such file, 3 not opened or no
 * valid format, 4 no such block and 5 read error. An output is opened, given its spectra and
 * closed in that order, the open file being state those calls share.
 */
#include "fileio_WIN/DataFormats.h"

#include "fileio_WIN/Format.h"
#include "fileio_WIN/Genie.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <optional>

namespace {

const std::string kFixtures = std::string(HVZP_FIXTURES) + "/fileio_WIN/";

// A histogram has n + 1 x values, the boundaries of its n bins, while points have n; y and e hold
// n either way. The value 1/3 has no exact decimal form and the errors run from 2.5e-7 to 1.0e6,
// so a format that wrote too few digits would fail the exact comparisons made with this spectrum.
Spectrum Sample(bool histogram)
{
    Spectrum s;
    s.n = 3;
    s.x = {0.5f, 1.25f, 2.0f};
    if (histogram) s.x.push_back(2.75f);
    s.y = {10.0f, -3.5f, 1.0f / 3.0f};
    s.e = {0.1f, 2.5e-7f, 1.0e6f};
    s.histogram = histogram;
    s.instrument = "VEXA";
    s.user = "Jones";
    s.runNumber = 12345;
    s.spectrumNumber = 7;
    s.title = "Vanadium rod, 8 mm";
    s.runDate = "12-MAR-2021 10:15:00";
    s.xCaption = "Q (1/A)";
    s.yCaption = "Counts";
    return s;
}

// Writes the spectra as one file in stop mode.
void WriteFile(const std::filesystem::path& path, const std::string& format, const std::vector<Spectrum>& spectra)
{
    // The output is opened with the largest point count of all its blocks, because the GENIE
    // sections are sized at that moment. For blocks of 1, 2 and 5 points it is opened for 5.
    int pointCount = 0;
    for (const Spectrum& s : spectra) pointCount = std::max(pointCount, s.n);
    int status = 1;
    OpenSpectrumOutput(path.string(), format, pointCount, status);
    // A failing ASSERT returns from this helper only; the calling test goes on with whatever file
    // is there.
    ASSERT_EQ(status, 1);
    for (const Spectrum& s : spectra) WriteSpectrum(s, status);
    CloseSpectrumOutput();
}

// Status 0 selects the quiet mode. The format is taken by value because ReadSpectrum may replace a
// blank or "DEFAULT" word in the string it is given, and that must not reach the caller.
int ReadQuiet(const std::filesystem::path& path, int block, std::string format, Spectrum& s)
{
    int status = 0;
    ReadSpectrum(s, path.string(), block, format, status);
    return status;
}

// A failed read is recorded with EXPECT, so the test continues with the spectrum as ReadSpectrum
// left it. Tests that index into the result therefore assert its n first where the length is in
// doubt.
Spectrum ReadOk(const std::filesystem::path& path, int block, const std::string& format)
{
    Spectrum s;
    EXPECT_EQ(ReadQuiet(path, block, format, s), 1) << path << " block " << block;
    return s;
}

// The vector must hold at least n values, as the end of the range is computed without a check.
std::vector<float> Prefix(const std::vector<float>& v, int n) { return {v.begin(), v.begin() + n}; }

// ---------------------------------------------------------------- TEXT layout

TEST(SpectrumText, HeaderLinesAreWrittenAsLaidOut)
{
    // The first spectrum is a histogram and the second a set of points with a negative run number
    // and an empty title, so one file covers the boundary line, the sign and a header line that
    // ends after its label.
    TempDirectory dir;
    Spectrum second = Sample(false);
    second.runNumber = -42;
    second.title = "";
    WriteFile(dir / "out.txt", "TEXT", {Sample(true), second});
    const std::vector<std::string> lines = SplitLines(dir.Read("out.txt"));
    const std::vector<std::string> header1 = {
        "",
        " Block  1",
        " ========",
        "",
        " Instrument: VEXA",
        " User      : Jones",
        " Run number:        12345",
        " Spectrum  :            7",
        " Title     : Vanadium rod, 8 mm",
        " Run date  : 12-MAR-2021 10:15:00",
        " X caption : Q (1/A)",
        " Y caption : Counts",
        " Histogram :            T",
        " Points    :            3",
    };
    // The histogram takes 14 header lines, 3 points and 1 boundary, 18 in all; the second block
    // takes 14 and 3. Together that is 35 lines. The check must stop the test here, because the
    // lines below are reached by index.
    ASSERT_EQ(lines.size(), 14u + 4u + 14u + 3u);
    for (std::size_t i = 0; i < header1.size(); ++i) EXPECT_EQ(lines[i], header1[i]) << "line " << i + 1;
    // Data lines: x, y, e per point and the last boundary of the histogram.
    const float expected[4][3] = {{0.5f, 10.0f, 0.1f}, {1.25f, -3.5f, 2.5e-7f}, {2.0f, 1.0f / 3.0f, 1.0e6f}};
    for (int i = 0; i < 3; ++i) {
        float x = 0, y = 0, e = 0;
        // The data lines are compared as numbers read back, not as text, so the column layout may
        // vary, but each value must return to exactly the same float.
        ASSERT_EQ(ReadFreeFromString(lines[14 + i], x, y, e), 0);
        EXPECT_EQ(x, expected[i][0]);
        EXPECT_EQ(y, expected[i][1]);
        EXPECT_EQ(e, expected[i][2]);
        EXPECT_EQ(lines[14 + i][0], ' ');
    }
    float last = 0;
    ASSERT_EQ(ReadFreeFromString(lines[17], last), 0);
    EXPECT_EQ(last, 2.75f);
    // Block 2 starts at index 18, after the 18 lines of the histogram. Index 18 is its blank line,
    // so 18 + 1 is the block line and 18 + 6 the run number.
    EXPECT_EQ(lines[18 + 1], " Block  2");
    EXPECT_EQ(lines[18 + 6], " Run number:          -42");
    EXPECT_EQ(lines[18 + 8], " Title     : ");
    EXPECT_EQ(lines[18 + 12], " Histogram :            F");
}

// Blocks have no index in the file: reaching block k means passing over k - 1 blocks by their own
// point counts. Block 2 is a histogram of 3 points with 4 data lines, so block 3 is only found if
// the skipping counts the boundary line as well.
TEST(SpectrumText, ReadsTheKthBlockAfterSkippingTheOthers)
{
    const std::string file = kFixtures + "three_blocks.txt";
    const Spectrum third = ReadOk(file, 3, "TEXT");
    EXPECT_EQ(third.instrument, "T3X5");
    EXPECT_EQ(third.user, "Smith");
    EXPECT_EQ(third.runNumber, 103);
    EXPECT_EQ(third.spectrumNumber, 3);
    EXPECT_EQ(third.title, "third block");
    EXPECT_EQ(third.runDate, "03-JAN-2020");
    EXPECT_EQ(third.xCaption, "angle");
    EXPECT_EQ(third.yCaption, "intensity");
    EXPECT_FALSE(third.histogram);
    ASSERT_EQ(third.n, 1);
    EXPECT_EQ(third.x[0], 4.5f);
    EXPECT_EQ(third.y[0], -150.0f);
    EXPECT_EQ(third.e[0], 3.0f);

    // The histogram's boundary line belongs to its block.
    const Spectrum second = ReadOk(file, 2, "TEXT");
    EXPECT_TRUE(second.histogram);
    ASSERT_EQ(second.n, 3);
    EXPECT_EQ(second.x, (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(second.y, (std::vector<float>{5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(second.title, "second block, a histogram");

    // One block beyond the last gives code 4, not a read error: the file ends where a new block
    // could have begun.
    Spectrum none;
    EXPECT_EQ(ReadQuiet(file, 4, "TEXT", none), 4);
    EXPECT_EQ(ReadQuiet(file, 0, "TEXT", none), 1) << "block 0 reads the first block, as k-1 blocks are skipped";
}

// The block number is written two columns wide, and a number that does not fit is shown as
// asterisks, as Fortran does. Reading counts blocks and does not rely on the printed number, so
// block 100 is still found under its "**".
TEST(SpectrumText, BlockNumbersPastNinetyNineOverflowTheirFieldButStillRead)
{
    TempDirectory dir;
    std::vector<Spectrum> spectra;
    for (int b = 1; b <= 100; ++b) {
        Spectrum s;
        s.n = 1;
        s.x = {static_cast<float>(b)};
        s.y = {static_cast<float>(2 * b)};
        s.e = {1.0f};
        spectra.push_back(s);
    }
    WriteFile(dir / "many.txt", "TEXT", spectra);
    const std::vector<std::string> lines = SplitLines(dir.Read("many.txt"));
    EXPECT_EQ(lines[1], " Block  1");
    // Each block here has 14 header lines and 1 data line. Block b thus starts at index 15 * (b -
    // 1) with a blank line, and its number stands one line further on: block 99 at 1471, block 100
    // at 1486.
    EXPECT_EQ(lines[15 * 98 + 1], " Block 99");
    EXPECT_EQ(lines[15 * 99 + 1], " Block **");
    const Spectrum last = ReadOk(dir / "many.txt", 100, "TEXT");
    EXPECT_EQ(last.x[0], 100.0f);
    EXPECT_EQ(last.y[0], 200.0f);
}

// ---------------------------------------------------------------- DATAE and DATA

TEST(SpectrumData, DataBlocksGetFixedErrorsAndBlankHeaders)
{
    TempDirectory dir;
    // A block of these formats is a count line, a title line and then one line per point. Leading
    // blanks belong to the title, and values may be parted by blanks or a comma.
    dir.Write("two.dat", "2\n  first title\n1 2\n3,4\n1\nsecond\n5.5 -6e-3 99\n");
    const Spectrum first = ReadOk(dir / "two.dat", 1, "DATA");
    EXPECT_EQ(first.title, "  first title");
    // There are 2 points but 3 x values. The place behind the last point is filled with 0, where a
    // histogram would have its last boundary.
    EXPECT_EQ(first.x, (std::vector<float>{1.0f, 3.0f, 0.0f}));
    EXPECT_EQ(first.y, (std::vector<float>{2.0f, 4.0f}));
    EXPECT_EQ(first.e, (std::vector<float>{0.01f, 0.01f}));
    EXPECT_EQ(first.instrument, "");
    EXPECT_EQ(first.user, "");
    EXPECT_EQ(first.runDate, "");
    EXPECT_EQ(first.xCaption, "");
    EXPECT_EQ(first.yCaption, "");
    EXPECT_EQ(first.runNumber, 0);
    EXPECT_EQ(first.spectrumNumber, 1);
    EXPECT_FALSE(first.histogram);

    // A third value on a DATA line is ignored; DATAE takes it as the error.
    const Spectrum second = ReadOk(dir / "two.dat", 2, "DATA");
    EXPECT_EQ(second.title, "second");
    EXPECT_EQ(second.y[0], -0.006f);
    EXPECT_EQ(second.e[0], 0.01f);
    // The same bytes give an error of 99 as DATAE and 0.01 as DATA, so the format word alone
    // decides what the third column means.
    EXPECT_EQ(ReadOk(dir / "two.dat", 2, "DATAE").e[0], 99.0f);
    EXPECT_EQ(ReadOk(dir / "two.dat", 0, "DATA").title, "  first title") << "as for TEXT, block 0 is the first";
}

// The end of the data is judged by whether another count can be found. Blank lines alone hold
// none, so asking for block 2 gives code 4; a count without its data would give code 5.
TEST(SpectrumData, BlankLinesAtTheEndAreNoBlock)
{
    TempDirectory dir;
    dir.Write("one.dat", "1\nt\n1 2 3\n\n   \n");
    Spectrum s;
    EXPECT_EQ(ReadQuiet(dir / "one.dat", 1, "DATAE", s), 1);
    EXPECT_EQ(ReadQuiet(dir / "one.dat", 2, "DATAE", s), 4);
    // Blank lines between blocks are passed over as a free-format count read does.
    dir.Write("gap.dat", "1\nt\n1 2 3\n\n1\nu\n4 5 6\n");
    EXPECT_EQ(ReadOk(dir / "gap.dat", 2, "DATAE").title, "u");
}

// ---------------------------------------------------------------- result codes and stops

struct ReadCase {
    std::string name;
    std::string content;  // written as "in.txt"; "<none>" for no file, "<dir>" for a directory
    // Counted from 1. It also appears in the message for a missing block, in a field three columns
    // wide: "block   4" but "block 123".
    int block;
    std::string format;
    // The quiet result. Code 1 means the read succeeds, and then message and detail stay empty and
    // no stop is tried.
    int code;
    std::string message;  // NAME stands for the file name
    std::string detail;   // a part of the line written before the message ("" for none)
};

// GoogleTest finds this overload by the argument's type and prints the case's name in place of a
// dump of its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Replaces the first NAME only, so a text that named the file twice would need more than this. A
// text without NAME comes back as it was.
std::string Substitute(std::string text, const std::string& name)
{
    const auto at = text.find("NAME");
    if (at != std::string::npos) text.replace(at, 4, name);
    return text;
}

const std::string kTextBlock = "\n Block  1\n ========\n\n Instrument: I\n User      : U\n Run number:            1\n"
                               " Spectrum  :            1\n Title     : T\n Run date  : D\n X caption : X\n"
                               " Y caption : Y\n Histogram :            F\n Points    :            2\n";

class SpectrumReadResult : public testing::TestWithParam<ReadCase> {};

// Each case runs twice on the same file, first quiet and then in stop mode, so the code and the
// message are known to belong to the same failure. The stop must print the detail, if there is
// one, as a line of its own before the message.
TEST_P(SpectrumReadResult, QuietModeReturnsTheCodeAndStopModeEndsWithTheMessage)
{
    const ReadCase& c = GetParam();
    TempDirectory dir;
    const std::string name = (dir / "in.txt").string();
    if (c.content == "<dir>") std::filesystem::create_directory(dir / "in.txt");
    else if (c.content != "<none>") dir.Write("in.txt", c.content);

    // The spectrum starts out filled, not empty, so that a read which fails halfway and has
    // already changed it can be noticed.
    Spectrum s = Sample(false);
    const Spectrum before = s;
    int status = 0;
    std::string format = c.format;
    const StopResult quiet = CaptureStop(dir, [&] { ReadSpectrum(s, name, c.block, format, status); });
    EXPECT_FALSE(quiet.stopped);
    EXPECT_EQ(status, c.code);
    EXPECT_EQ(quiet.output, "") << "quiet mode writes nothing";
    if (c.code != 1) {
        EXPECT_EQ(s.x, before.x) << "a failed read leaves the caller's spectrum alone";
        EXPECT_EQ(s.title, before.title);
    }
    if (c.code == 1) return;

    // Any value but 0 selects stop mode; 7 shows that it need not be 1. The format is set anew as
    // well, since the quiet read was given the same string by reference.
    status = 7;
    format = c.format;
    const StopResult stop = CaptureStop(dir, [&] { ReadSpectrum(s, name, c.block, format, status); });
    ASSERT_TRUE(stop.stopped);
    EXPECT_NE(stop.status, 0);
    const std::vector<std::string> lines = SplitLines(stop.output);
    ASSERT_FALSE(lines.empty());
    // Program messages begin with a blank, the carriage control column, so it is added to the
    // expected text.
    EXPECT_EQ(lines.back(), " " + Substitute(c.message, name));
    if (!c.detail.empty()) {
        ASSERT_EQ(lines.size(), 2u) << stop.output;
        EXPECT_NE(lines[0].find(Substitute(c.detail, name)), std::string::npos) << lines[0];
    }
}

// The codes follow how far the read got. A missing file is reported before the format word is
// looked at; a file that ends inside a TEXT header has no such block, code 4, but one that ends
// inside the data gives code 5. Cutting 13 characters from kTextBlock removes the 12 columns of
// the point count and its line end, so a count of another size can be put in the same columns.
INSTANTIATE_TEST_SUITE_P(
    Codes, SpectrumReadResult,
    testing::Values(
        ReadCase{"MissingFile", "<none>", 1, "TEXT", 2, "No such file NAME", ""},
        ReadCase{"MissingFileBeforeAnUnknownFormat", "<none>", 1, "WHAT", 2, "No such file NAME", ""},
        ReadCase{"DirectoryAsText", "<dir>", 1, "TEXT", 3, "NAME is not opened for reading", ""},
        ReadCase{"DirectoryAsGenie", "<dir>", 1, "GENIE", 3, "NAME is not opened for reading", ""},
        ReadCase{"LowerCaseFormat", kTextBlock, 1, "text", 3, "text is not a valid format", ""},
        ReadCase{"ShortFormatWord", kTextBlock, 1, "GEN", 3, "GEN is not a valid format", ""},
        ReadCase{"FormatWithTrailingBlanks", kTextBlock, 1, "TXT   ", 3, "TXT    is not a valid format", ""},
        ReadCase{"LongerWordIsNoFormat", kTextBlock + "1 2 3\n4 5 6\n", 1, "TEXTFILE", 3,
                 "TEXTFILE is not a valid format", ""},
        ReadCase{"TextBlockBeyondTheFile", kTextBlock + "1 2 3\n4 5 6\n", 4, "TEXT", 4, "No block   4 in file NAME", ""},
        ReadCase{"TextBlockNumberInThreeColumns", kTextBlock + "1 2 3\n4 5 6\n", 123, "TEXT", 4,
                 "No block 123 in file NAME", ""},
        ReadCase{"TextHeaderCutShort", kTextBlock.substr(0, 60), 1, "TEXT", 4, "No block   1 in file NAME", ""},
        ReadCase{"TextDataCutShort", kTextBlock + "1 2 3\n4 5\n", 1, "TEXT", 5, "Error reading file NAME",
                 "NAME ends inside block 1 (after line 16)"},
        ReadCase{"TextSkippedBlockCutShort", kTextBlock + "1 2 3\n", 2, "TEXT", 5, "Error reading file NAME",
                 "NAME ends inside block 1"},
        ReadCase{"TextGarbageNumber", kTextBlock + "1 2 3\n4 x5 6\n", 1, "TEXT", 5, "Error reading file NAME",
                 "line 16 of NAME: cannot read 'x5' as a number"},
        ReadCase{"TextGarbagePointCount", kTextBlock.substr(0, kTextBlock.size() - 3) + "2x\n", 1, "TEXT", 5,
                 "Error reading file NAME", "line 14 of NAME"},
        ReadCase{"TextGarbageHistogramFlag", [] {
                     std::string t = kTextBlock + "1 2 3\n4 5 6\n";
                     t.replace(t.find("           F"), 12, "       maybe");
                     return t;
                 }(),
                 1, "TEXT", 5, "Error reading file NAME", "line 13 of NAME: cannot read"},
        ReadCase{"TextNegativePointCount", kTextBlock.substr(0, kTextBlock.size() - 3) + "-2\n", 1, "TEXT", 5,
                 "Error reading file NAME", "claims -2 points"},
        ReadCase{"TextAbsurdPointCount", kTextBlock.substr(0, kTextBlock.size() - 13) + "  4000000000\n", 1, "TEXT",
                 5, "Error reading file NAME", "line 14 of NAME: 4000000000 is beyond"},
        ReadCase{"TextHugePointCountInATinyFile", kTextBlock.substr(0, kTextBlock.size() - 13) + "   200000000\n1 2 3\n",
                 1, "TEXT", 5, "Error reading file NAME", "claims 200000000 points"},
        // A count is bounded by what the rest of the file can hold: every point needs a line with
        // at least one character and a line end (the last line may lack it), 2n - 1 bytes for n.
        ReadCase{"TextClaimOfAHundredMillionPoints",
                 kTextBlock.substr(0, kTextBlock.size() - 13) + "   100000000\n1 2 3\n", 1, "TEXT", 5,
                 "Error reading file NAME",
                 "Block 1 of NAME claims 100000000 points, more than the rest of the file holds (line 14)"},
        ReadCase{"TextHistogramBoundaryLineNeedsRoomToo",
                 [] {
                     // Two points and a boundary need three lines, at least 2 * 3 - 1 = 5 bytes,
                     // and only 4 follow the header. Without the boundary the claim would need 3
                     // bytes and pass. A slash ends a list-directed read, which makes it the
                     // shortest valid data line.
                     std::string t = kTextBlock + "/\n/\n";
                     t.replace(t.find("           F"), 12, "           T");
                     return t;
                 }(),
                 1, "TEXT", 5, "Error reading file NAME", "Block 1 of NAME claims 2 points, more than the rest"},
        ReadCase{"TextHistogramJustFitting",
                 [] {
                     // The last line has no line end, so exactly the 5 bytes needed for three
                     // lines are left and the read succeeds. This marks the other side of the
                     // limit in the case before.
                     std::string t = kTextBlock + "/\n/\n/";
                     t.replace(t.find("           F"), 12, "           T");
                     return t;
                 }(),
                 1, "TEXT", 1, "", ""},
        ReadCase{"DataEClaimOfAHundredMillionPoints", "100000000\ntitle\n1 2 3\n", 1, "DATAE", 5,
                 "Error reading file NAME",
                 "Block 1 of NAME claims 100000000 points, more than the rest of the file holds (line 2)"},
        ReadCase{"DataClaimOfAHundredMillionPoints", "1\nt\n1 2\n100000000\ntitle\n1 2\n", 2, "DATA", 5,
                 "Error reading file NAME", "Block 2 of NAME claims 100000000 points"},
        ReadCase{"DataClaimJustFittingTheBytesLeft", "3\nt\n/\n/\n/", 1, "DATA", 1, "", ""},
        ReadCase{"DataClaimOneBeyondTheBytesLeft", "4\nt\n/\n/\n/", 1, "DATA", 5, "Error reading file NAME",
                 "Block 1 of NAME claims 4 points, more than the rest of the file holds (line 2)"},
        ReadCase{"DataClaimNotFittingWithLineEnds", "3\nt\n/\n/\n", 1, "DATA", 5, "Error reading file NAME",
                 "claims 3 points"},
        ReadCase{"DataEEmptyFile", "", 1, "DATAE", 4, "No block   1 in file NAME", ""},
        ReadCase{"DataEGarbageCount", "three\ntitle\n", 1, "DATAE", 5, "Error reading file NAME",
                 "line 1 of NAME: cannot read 'three' as a whole number"},
        ReadCase{"DataEEndsAfterItsCount", "2\n", 1, "DATAE", 5, "Error reading file NAME", "NAME ends"},
        ReadCase{"DataCutShort", "3\nt\n1 2\n3 4\n", 1, "DATA", 5, "Error reading file NAME",
                 "NAME ends inside block 1 (after line 4)"},
        ReadCase{"DataSecondBlockMissing", "1\nt\n1 2\n", 2, "DATA", 4, "No block   2 in file NAME", ""},
        ReadCase{"GenieOfATextFile", "not a GENIE file\n", 1, "GENIE", 5, "Error reading file NAME",
                 "too short for the header"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces a sanitizer with these macros; Clang answers through __has_feature instead, so
// both ways are asked.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// The question stands in an #if of its own because a preprocessor that does not know __has_feature
// cannot parse the call, even behind a defined() in the same condition.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The address space the process has mapped now, in bytes.
long long MappedBytes()
{
    // The first field of statm is the total size of the process in pages, which is why it is
    // multiplied by the page size. If the file cannot be read the result is 0.
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    statm >> pages;
    return pages * sysconf(_SC_PAGESIZE);
}

// Files of a few hundred bytes that claim 10^8 points (1.2 GB of x, y and e) must fail as a
// read error without trying to allocate for the claim: the reads run in a child process whose
// address space may grow by only 256 MB.
TEST(SpectrumClaims, AHundredMillionPointsInATinyFileFailBeforeAnythingIsSized)
{
    // The limit below is set just above what is mapped now, which cannot work with the large
    // regions a sanitizer reserves for itself.
    if (kSanitized) GTEST_SKIP() << "a sanitizer reserves more address space than any limit allows";
    TempDirectory dir;
    dir.Write("text.txt", kTextBlock.substr(0, kTextBlock.size() - 13) + "   100000000\n1 2 3\n4 5 6\n");
    dir.Write("datae.dat", "100000000\ntitle\n1 2 3\n");
    dir.Write("data.dat", "100000000\ntitle\n1 2\n");
    // A GENIE file for 2 points whose sections and point count were made to claim 10^8 points.
    const std::string genie = (dir / "claim.gen").string();
    {
        Spectrum s;
        s.n = 2;
        // The third x value is the place behind the last point, 0 as for points without a
        // boundary.
        s.x = {1, 2, 0};
        s.y = {3, 4};
        s.e = {5, 6};
        int status = 1;
        OpenSpectrumOutput(genie, "GENIE", 2, status);
        WriteSpectrum(s, status);
        CloseSpectrumOutput();
        // The file must be closed by the writer before it is patched. The inner block then ends
        // the stream's life and so puts the patched bytes on disk before the child reads them.
        std::fstream f(genie, std::ios::in | std::ios::out | std::ios::binary);
        // Words are counted from 1 and are 4 bytes long, so word 28 starts at byte 108. The lowest
        // byte goes first: 100000000 is 0x05F5E100 and is written as 00, E1, F5, 05.
        auto patch = [&](long word, std::uint32_t value) {
            f.seekp((word - 1) * 4);
            for (int b = 0; b < 4; ++b) f.put(static_cast<char>((value >> (8 * b)) & 0xFF));
        };
        // The section sizes are raised along with the point count. With only one of them changed,
        // the claim would contradict the file's own sizes and might be refused for that reason
        // instead.
        for (long w = 28; w <= 30; ++w) patch(w, 100000002u);
        patch(92 + 29 + 55, 100000000u);  // header word 55 of spectrum 1
    }
    const std::vector<std::pair<std::string, std::string>> reads = {
        {(dir / "text.txt").string(), "TEXT"}, {(dir / "datae.dat").string(), "DATAE"},
        {(dir / "data.dat").string(), "DATA"}, {genie, "GENIE"}};

    // The limit holds for a whole process, so it is set in a child and the test program keeps its
    // own. The child leaves through _exit on every path shown here, which runs no destructors and
    // no exit handlers; the temporary directory and the test output stay with the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child may map 268435456 bytes more than it has now. A single array of 10^8 floats
        // takes 400000000 bytes, so even the first attempt to size x for the claim must fail. Exit
        // status 90 means that the limit could not be set.
        if (!LimitAddressSpace(static_cast<unsigned long long>(MappedBytes() + (256LL << 20)))) _exit(90);
        try {
            for (std::size_t i = 0; i < reads.size(); ++i) {
                Spectrum s;
                std::string format = reads[i].second;
                int status = 0;
                ReadSpectrum(s, reads[i].first, 1, format, status);
                // The exit status is the only thing the parent learns, so it carries the number of
                // the read: 12 means that the DATA file gave another code, 23 that the GENIE
                // message did not name the count.
                if (status != kSpectrumReadError) _exit(10 + static_cast<int>(i));
                if (SpectrumFailureDetail().find("100000000") == std::string::npos) _exit(20 + static_cast<int>(i));
            }
        } catch (const std::bad_alloc&) {
            _exit(80);
        }
        _exit(0);
    }
    int wait = 0;
    ASSERT_EQ(waitpid(child, &wait, 0), child);
    // The exit status has a meaning only if the child ended by itself, so this is checked before
    // WEXITSTATUS is used.
    ASSERT_TRUE(WIFEXITED(wait)) << "the reading process was killed";
    EXPECT_EQ(WEXITSTATUS(wait), 0) << "10+i: read i gave another result; 20+i: its message lacks the claim; "
                                       "80: it tried to allocate for the claim";
}

// The limit counts the message without the blank in front of it, so the printed line has at most
// 81 characters. The 120 letters of the file name alone make the full message longer than that.
TEST(SpectrumStop, MessagesAreCutToEightyCharacters)
{
    TempDirectory dir;
    const std::string name = (dir / std::string(120, 'n')).string();
    Spectrum s;
    std::string format = "TEXT";
    int status = 1;
    const StopResult stop = CaptureStop(dir, [&] { ReadSpectrum(s, name, 1, format, status); });
    ASSERT_TRUE(stop.stopped);
    EXPECT_EQ(SplitLines(stop.output).back(), " " + ("No such file " + name).substr(0, 80));
}

// The success code 1 is also a request for stop mode. A caller that wants several quiet reads must
// therefore set status back to 0 before each of them; here the second read asks for a block the
// file lacks and stops.
TEST(SpectrumStop, AQuietResultLeftInTheStatusMakesTheNextCallStop)
{
    TempDirectory dir;
    WriteFile(dir / "a.txt", "TEXT", {Sample(false)});
    Spectrum s;
    std::string format = "TEXT";
    int status = 0;
    ReadSpectrum(s, (dir / "a.txt").string(), 1, format, status);
    EXPECT_EQ(status, 1);
    const StopResult stop = CaptureStop(dir, [&] { ReadSpectrum(s, (dir / "a.txt").string(), 2, format, status); });
    EXPECT_TRUE(stop.stopped);
}

// ---------------------------------------------------------------- format words

TEST(SpectrumFormatWord, DefaultAndBlankTakeTheLogicalName)
{
    // A word that is blank or "DEFAULT" is replaced by the value of HVZP_FORMAT, in the caller's
    // own string. Trailing blanks do not matter, a leading blank does.
    TempDirectory dir;
    WriteFile(dir / "a.txt", "TEXT", {Sample(false)});
    const std::string path = (dir / "a.txt").string();
    {
        ScopedEnvironment env("HVZP_FORMAT", "TEXT");
        for (const std::string& word : {std::string("DEFAULT"), std::string("DEFAULT   "), std::string(7, ' '),
                                        std::string()}) {
            std::string format = word;
            Spectrum s;
            int status = 0;
            ReadSpectrum(s, path, 1, format, status);
            EXPECT_EQ(status, 1) << "'" << word << "'";
            // The resolved word is padded to the length of the word it replaces: "DEFAULT   " with
            // 10 characters becomes TEXT and 6 blanks. An empty word has no length to keep and
            // becomes plain TEXT.
            EXPECT_EQ(format, std::string("TEXT") + std::string(word.size() > 4 ? word.size() - 4 : 0, ' '));
        }
        std::string notDefault = " DEFAULT";
        ResolveFormat(notDefault);
        EXPECT_EQ(notDefault, " DEFAULT");
        std::string other = "DEFAULTS";
        ResolveFormat(other);
        EXPECT_EQ(other, "DEFAULTS");
    }
    {
        ScopedEnvironment env("HVZP_FORMAT", "GENIE_LONG_VALUE");
        // The value is 16 characters long and the word only 7, so the string has to grow.
        // ResolveFormat does not judge the value; that it names no format is found out later.
        std::string format = "DEFAULT";
        ResolveFormat(format);
        EXPECT_EQ(format, "GENIE_LONG_VALUE") << "a value is never cut to the variable";
    }
    {
        ScopedEnvironment env("HVZP_FORMAT", std::nullopt);
        // With nothing to put in its place the word stays as it is, trailing blanks included, and
        // the read gives code 3.
        std::string format = "DEFAULT   ";
        Spectrum s;
        int status = 0;
        ReadSpectrum(s, path, 1, format, status);
        EXPECT_EQ(status, 3);
        EXPECT_EQ(format, "DEFAULT   ");
        status = 1;
        const StopResult stop = CaptureStop(dir, [&] { ReadSpectrum(s, path, 1, format, status); });
        ASSERT_TRUE(stop.stopped);
        EXPECT_EQ(stop.output, " HVZP_FORMAT names no data format (GENIE, TEXT, DATAE or DATA): it is not defined\n");
    }
}

// Only trailing blanks are ignored. A longer word that begins with a format's name, a shortened
// one, a leading blank and lower case letters all give Unknown.
TEST(SpectrumFormatWord, RecognisedByTheWholeName)
{
    EXPECT_EQ(FormatOfWord("GENIE"), SpectrumFormat::Genie);
    EXPECT_EQ(FormatOfWord("TEXT   "), SpectrumFormat::Text);
    EXPECT_EQ(FormatOfWord("DATAE"), SpectrumFormat::DataE);
    EXPECT_EQ(FormatOfWord("DATA"), SpectrumFormat::Data);
    for (const char* word : {"GENIEX", "TEXTX", "TEXTFILE", "DATAEX", "DATAX", "text", "GEN", "TEX", "DAT", " TEXT",
                             "Genie", ""})
        EXPECT_EQ(FormatOfWord(word), SpectrumFormat::Unknown) << word;
}

// What HVZP_FORMAT holds, and what every reader and writer of a blank or "DEFAULT" word says.
struct LogicalFormatCase {
    const char* name;
    // Undefined and empty are separate cases here but are expected to give the same message, that
    // the name is not defined.
    std::optional<std::string> value;  // HVZP_FORMAT; nullopt: undefined
    std::string message;               // empty: the value names a format
};

class LogicalFormat : public testing::TestWithParam<LogicalFormatCase> {};

// Five calls must give the same text: a quiet and a stopping read, a quiet and a stopping open for
// output, and RequireDataFormat. The input file is a good TEXT block, so the format word is the
// only thing that can fail.
TEST_P(LogicalFormat, ANameThatIsNoFormatIsSaidToComeFromTheLogicalName)
{
    const LogicalFormatCase& c = GetParam();
    TempDirectory dir;
    const std::string input = (dir / "in.txt").string(), output = (dir / "out.txt").string();
    {
        std::ofstream(input) << kTextBlock << "1 2 3\n4 5 6\n";
    }
    ScopedEnvironment env("HVZP_FORMAT", c.value);
    for (const std::string& word : {std::string(7, ' '), std::string("DEFAULT")}) {
        std::string format = word;
        Spectrum s;
        int status = 0;
        ReadSpectrum(s, input, 1, format, status);
        // A value that names a format needs only the successful read; the output calls below would
        // otherwise open a file.
        if (c.message.empty()) {
            EXPECT_EQ(status, kSpectrumDone);
            continue;
        }
        EXPECT_EQ(status, kSpectrumNotOpened);
        EXPECT_EQ(SpectrumFailureDetail(), c.message) << "quiet read";
        // The format string is not set anew here. The first read may have replaced the word by a
        // value such as WHAT, and the message must still say that it came from HVZP_FORMAT.
        status = 1;
        StopResult stop = CaptureStop(dir, [&] { ReadSpectrum(s, input, 1, format, status); });
        EXPECT_TRUE(stop.stopped);
        EXPECT_EQ(stop.output, " " + c.message + "\n") << "read, the word resolved by the first call";
        status = 0;
        OpenSpectrumOutput(output, word, 2, status);
        EXPECT_EQ(status, kSpectrumNotOpened);
        EXPECT_EQ(SpectrumFailureDetail(), c.message) << "quiet write";
        status = 1;
        stop = CaptureStop(dir, [&] { OpenSpectrumOutput(output, word, 2, status); });
        EXPECT_EQ(stop.output, " " + c.message + "\n") << "write";
        // RequireDataFormat is given a copy, as the loop's word is const and the call works on a
        // string it can change.
        std::string fixed = word;
        stop = CaptureStop(dir, [&] { RequireDataFormat(fixed); });
        EXPECT_EQ(stop.output, " " + c.message + "\n") << "at the start";
        // The format is judged before the output is created, so a bad one leaves no empty file
        // behind.
        EXPECT_FALSE(dir.Exists("out.txt"));
    }
}

// The start of the message for all the bad values; the cases add either "it is not defined" or the
// value in quotes.
const std::string kNoFormat = "HVZP_FORMAT names no data format (GENIE, TEXT, DATAE or DATA): ";

INSTANTIATE_TEST_SUITE_P(
    Cases, LogicalFormat,
    testing::Values(LogicalFormatCase{"Text", "TEXT", ""}, LogicalFormatCase{"TextWithTrailingBlanks", "TEXT  ", ""},
                    LogicalFormatCase{"Undefined", std::nullopt, kNoFormat + "it is not defined"},
                    LogicalFormatCase{"Empty", "", kNoFormat + "it is not defined"},
                    LogicalFormatCase{"LetterAfterTheName", "TEXTX", kNoFormat + "'TEXTX'"},
                    LogicalFormatCase{"WordAfterTheName", "TEXTFILE", kNoFormat + "'TEXTFILE'"},
                    LogicalFormatCase{"GenieAndMore", "GENIEX", kNoFormat + "'GENIEX'"},
                    LogicalFormatCase{"LowerCase", "text", kNoFormat + "'text'"},
                    LogicalFormatCase{"Unknown", "WHAT", kNoFormat + "'WHAT'"}),
    [](const testing::TestParamInfo<LogicalFormatCase>& info) { return std::string(info.param.name); });

// No Infinity or NaN is ever written as a result, in any format.
struct NonFiniteCase {
    const char* name;
    const char* format;
    // Selects the vector that gets the bad value, and with it the word in the message: "The x
    // value", "The value" or "The error".
    int index;         // 0: x, 1: y, 2: e
    float value;
    std::string what;  // the start of the message
};

class NonFiniteResult : public testing::TestWithParam<NonFiniteCase> {};

// The value is put in place through the vector chosen by index, and the spectrum is then written
// in stop mode. The stop must come from WriteSpectrum or earlier, since its message names the
// point and the block.
TEST_P(NonFiniteResult, EndsTheProgramBeforeTheBlockIsWritten)
{
    const NonFiniteCase& c = GetParam();
    TempDirectory dir;
    const std::string path = (dir / "out.txt").string();
    Spectrum s;
    s.n = 3;
    s.x = {1, 2, 3, 0};
    s.y = {1, 1, 1};
    s.e = {0.1f, 0.1f, 0.1f};
    std::vector<float>& v = c.index == 0 ? s.x : c.index == 1 ? s.y : s.e;
    // Index 1 is the second point, which the message counts from 1 and calls point 2.
    v[1] = c.value;
    // A stop leaves the lambda before CloseSpectrumOutput is reached, so the output is still open
    // afterwards and has to be discarded before the check that no file remains.
    const StopResult stop = CaptureStop(dir, [&] {
        int status = 1;
        OpenSpectrumOutput(path, c.format, s.n, status);
        WriteSpectrum(s, status);
        CloseSpectrumOutput();
    });
    DiscardOpenOutputs();  // as the program's end does after a stop
    ASSERT_TRUE(stop.stopped);
    EXPECT_EQ(stop.output, " " + c.what + " of point 2 of block 1 for " + path +
                               " is no finite number: the result cannot be written\n");
    // The output is given up whole, in every format.
    EXPECT_FALSE(dir.Exists("out.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NonFiniteResult,
    testing::Values(NonFiniteCase{"TextInfiniteError", "TEXT", 2, std::numeric_limits<float>::infinity(), "The error"},
                    NonFiniteCase{"TextNaNValue", "TEXT", 1, std::numeric_limits<float>::quiet_NaN(), "The value"},
                    NonFiniteCase{"DataeNegativeInfinity", "DATAE", 1, -std::numeric_limits<float>::infinity(),
                                  "The value"},
                    NonFiniteCase{"DataInfiniteX", "DATA", 0, std::numeric_limits<float>::infinity(), "The x value"},
                    NonFiniteCase{"GenieNaNError", "GENIE", 2, std::numeric_limits<float>::quiet_NaN(), "The error"}),
    [](const testing::TestParamInfo<NonFiniteCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- files

TEST(SpectrumFiles, ANameDifferingInLetterCaseIsFound)
{
    // The files are written in lower case and asked for in other spellings, so an exact match of
    // the name is not needed, in TEXT as in GENIE.
    TempDirectory dir;
    WriteFile(dir / "run.pre", "TEXT", {Sample(false)});
    WriteFile(dir / "run.gen", "GENIE", {Sample(false)});
    EXPECT_EQ(ReadOk(dir / "RUN.PRE", 1, "TEXT").runNumber, 12345);
    EXPECT_EQ(ReadOk(dir / "Run.Gen", 1, "GENIE").runNumber, 12345);
}

// An output in a directory that does not exist gives the same code 2 and the same message as a
// missing input. A word that is no format gives code 3 and creates nothing.
TEST(SpectrumFiles, OutputResultsAndStops)
{
    TempDirectory dir;
    const std::string missing = (dir / "no" / "out.txt").string();
    for (const std::string format : {"TEXT", "DATAE", "DATA", "GENIE"}) {
        int status = 0;
        OpenSpectrumOutput(missing, format, 10, status);
        EXPECT_EQ(status, 2) << format;
        if (format == "GENIE") continue;  // the same stop; the runtime retries a failed creation for a second
        status = 1;
        const StopResult stop = CaptureStop(dir, [&] { OpenSpectrumOutput(missing, format, 10, status); });
        ASSERT_TRUE(stop.stopped) << format;
        EXPECT_EQ(stop.output, " No such file " + missing + "\n");
    }
    ScopedEnvironment env("HVZP_FORMAT", std::nullopt);
    int status = 0;
    // "Text " is neither blank nor "DEFAULT", so the undefined HVZP_FORMAT plays no part in this
    // result. The stop further down uses "DEFAULT  " and therefore names the variable.
    OpenSpectrumOutput((dir / "out.txt").string(), "Text ", 10, status);
    EXPECT_EQ(status, 3);
    EXPECT_FALSE(dir.Exists("out.txt"));
    status = 1;
    const StopResult stop = CaptureStop(dir, [&] { OpenSpectrumOutput((dir / "out.txt").string(), "DEFAULT  ", 10, status); });
    ASSERT_TRUE(stop.stopped);
    EXPECT_EQ(stop.output, " HVZP_FORMAT names no data format (GENIE, TEXT, DATAE or DATA): it is not defined\n");
}

// Writes to /dev/full fail with a full disk error. The small block still passes through
// WriteSpectrum without a stop, and the error must show at the latest when the output is closed; a
// close that ignored it would report a lost file as written.
TEST(SpectrumFiles, AFailedWriteIsNotTakenForSuccess)
{
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDirectory dir;
    int status = 1;
    OpenSpectrumOutput("/dev/full", "TEXT", 3, status);
    ASSERT_EQ(status, 1);
    WriteSpectrum(Sample(false), status);
    const StopResult stop = CaptureStop(dir, [&] { CloseSpectrumOutput(); });
    ASSERT_TRUE(stop.stopped);
    EXPECT_EQ(stop.output, " Error writing file /dev/full\n");
}

// A histogram of 3 points needs 4 x values. The writer must compare the vector's size with the
// count before it reads the last boundary, or it would read past the end.
TEST(SpectrumFiles, ASpectrumShorterThanItsCountIsRefused)
{
    TempDirectory dir;
    for (const std::string format : {"TEXT", "GENIE"}) {
        Spectrum s = Sample(true);
        s.x.resize(3);  // the histogram's last boundary is missing
        int status = 1;
        OpenSpectrumOutput((dir / ("short." + format)).string(), format, 3, status);
        const StopResult stop = CaptureStop(dir, [&] { WriteSpectrum(s, status); });
        ASSERT_TRUE(stop.stopped) << format;
        EXPECT_EQ(stop.output, " A spectrum of 3 points holds only 3 x values\n");
        // The stop came in the middle of an open output. It has to be closed here, because the
        // next turn of the loop opens another one and the writer keeps its open file between
        // calls.
        CloseSpectrumOutput();
    }
}

// ---------------------------------------------------------------- histogram spacing

struct SpacingCase {
    std::string name;
    std::vector<float> x;
    // The number of points, not of x values; the value looked at as the last boundary is x[n].
    int n;
    bool histogram;
};

void PrintTo(const SpacingCase& c, std::ostream* os) { *os << c.name; }

class HistogramSpacing : public testing::TestWithParam<SpacingCase> {};

TEST_P(HistogramSpacing, RatioOfTheLastTwoSpacings)
{
    EXPECT_EQ(HistogramBySpacing(GetParam().x, GetParam().n), GetParam().histogram);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// For {1, 2, 3, 0} the spacings are 1 and -3, so the 0 behind the points gives -3 and no
// histogram. For {-3, -2, 0} they are 1 and 2, and the ratio of 2 makes negative points pass as a
// histogram. Spacings of 0 before the last, NaN and a vector with fewer than n + 1 values all give
// false. One point has no earlier spacing and is decided without a ratio.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistogramSpacing,
    testing::Values(SpacingCase{"EqualSpacing", {0, 1, 2, 3}, 3, true},
                    SpacingCase{"PointsEndInZero", {1, 2, 3, 0}, 3, false},
                    SpacingCase{"RatioJustBelowTen", {0, 1, 10.99f}, 2, true},
                    SpacingCase{"RatioTen", {0, 1, 11}, 2, false},
                    SpacingCase{"RatioJustAboveOneTenth", {0, 1, 1.1001f}, 2, true},
                    SpacingCase{"RatioOneTenth", {0, 10, 11}, 2, false},
                    SpacingCase{"NegativeRatio", {0, 1, 0.5f}, 2, false},
                    SpacingCase{"ZeroSpacingBefore", {1, 1, 2}, 2, false},
                    SpacingCase{"BothSpacingsZero", {1, 1, 1}, 2, false},
                    SpacingCase{"NotANumber", {0, 1, kNaN}, 2, false},
                    SpacingCase{"NegativePointsLookLikeAHistogram", {-3, -2, 0}, 2, true},
                    SpacingCase{"OnePointWithABoundary", {1, 2}, 1, true},
                    SpacingCase{"OnePointWithoutABoundary", {1, 0}, 1, false},
                    SpacingCase{"NoPoints", {5}, 0, false},
                    SpacingCase{"ContainerTooShort", {0, 1, 2}, 3, false}),
    [](const testing::TestParamInfo<SpacingCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- conversions

// What a format keeps of a spectrum: its values to the format's precision, the header fields
// it has room for (cut to its field lengths), and its reader's defaults for the rest.
Spectrum KeptBy(const std::string& format, Spectrum s)
{
    // Neither flag set means DATAE or DATA. TEXT passes through unchanged, as it has room for
    // every field compared here.
    const bool text = format == "TEXT", genie = format == "GENIE";
    if (!text && !genie) {
        s.instrument = s.user = s.runDate = s.xCaption = s.yCaption = "";
        s.runNumber = 0;
        s.spectrumNumber = 1;
        s.histogram = false;
        // DATA has no error column, so its reader gives each point 0.01. DATAE keeps the errors it
        // was given.
        if (format == "DATA") s.e.assign(static_cast<std::size_t>(s.n), 0.01f);
    }
    if (genie) {
        // A string shorter than its field is kept whole, as substr stops at the end. The run date
        // of Sample has exactly 20 characters and so just fits.
        s.instrument = s.instrument.substr(0, 8);
        s.title = s.title.substr(0, 80);
        s.user = s.user.substr(0, 20);
        s.runDate = s.runDate.substr(0, 20);
        s.xCaption = s.xCaption.substr(0, 40);
        s.yCaption = s.yCaption.substr(0, 40);
    }
    return s;
}

// Compares with ==, without a tolerance, so each format must carry a float through its text or
// bytes and back unchanged.
void ExpectSameSpectrum(const Spectrum& got, const Spectrum& want)
{
    // The lengths below depend on n, so the function ends here if it differs and does not take
    // prefixes of vectors that may be too short.
    ASSERT_EQ(got.n, want.n);
    // The x value behind the last point counts only in a histogram. For points the reader may put
    // a 0 there and the original may hold something else, so it is left out.
    EXPECT_EQ(Prefix(got.x, want.n + (want.histogram ? 1 : 0)), Prefix(want.x, want.n + (want.histogram ? 1 : 0)));
    // The y and e values read back are compared whole, so a reader that returned more than n of
    // them would fail. Only the expected side may be longer.
    EXPECT_EQ(got.y, Prefix(want.y, want.n));
    EXPECT_EQ(got.e, Prefix(want.e, want.n));
    EXPECT_EQ(got.histogram, want.histogram);
    EXPECT_EQ(got.instrument, want.instrument);
    EXPECT_EQ(got.user, want.user);
    EXPECT_EQ(got.runNumber, want.runNumber);
    EXPECT_EQ(got.spectrumNumber, want.spectrumNumber);
    EXPECT_EQ(got.title, want.title);
    EXPECT_EQ(got.runDate, want.runDate);
    EXPECT_EQ(got.xCaption, want.xCaption);
    EXPECT_EQ(got.yCaption, want.yCaption);
}

struct Conversion {
    std::string from, to;
};

void PrintTo(const Conversion& c, std::ostream* os) { *os << c.from << " to " << c.to; }

class SpectrumConversion : public testing::TestWithParam<Conversion> {};

// Writes Sample in the first format, reads it, writes that result in the second format and reads
// it again. Both results are compared, so a failure shows which of the two steps lost something.
TEST_P(SpectrumConversion, KeepsWhatBothFormatsHold)
{
    const auto [from, to] = GetParam();
    TempDirectory dir;
    for (const bool histogram : {false, true}) {
        const Spectrum original = Sample(histogram);
        // Each file gets its own name: a file this run has read is not replaced.
        const std::string first = "first" + std::to_string(histogram);
        int status = 0;
        WriteSpectrumFile(original, (dir / first).string(), from, status);
        ASSERT_EQ(status, 1);
        const Spectrum middle = ReadOk(dir / first, 1, from);
        ExpectSameSpectrum(middle, KeptBy(from, original));
        // The write before has set the status to 1, which would ask for stop mode; 0 makes this
        // one quiet again.
        status = 0;
        WriteSpectrumFile(middle, (dir / ("second" + std::to_string(histogram))).string(), to, status);
        ASSERT_EQ(status, 1);
        const Spectrum last = ReadOk(dir / ("second" + std::to_string(histogram)), 1, to);
        SCOPED_TRACE(from + " to " + to + (histogram ? " (histogram)" : " (points)"));
        // Losses add up, so KeptBy is applied twice. From DATA to TEXT, for example, the errors
        // stay 0.01 and the header fields stay blank, although TEXT could have held the original
        // ones.
        ExpectSameSpectrum(last, KeptBy(to, KeptBy(from, original)));
    }
}

// Pairs each of the four formats with each, itself included, which makes 16 cases with names such
// as TEXT_to_GENIE.
INSTANTIATE_TEST_SUITE_P(AllPairs, SpectrumConversion,
                         testing::ValuesIn([] {
                             std::vector<Conversion> pairs;
                             for (const char* a : {"TEXT", "DATAE", "DATA", "GENIE"})
                                 for (const char* b : {"TEXT", "DATAE", "DATA", "GENIE"}) pairs.push_back({a, b});
                             return pairs;
                         }()),
                         [](const testing::TestParamInfo<Conversion>& info) {
                             return info.param.from + "_to_" + info.param.to;
                         });

// Blocks of 1 to 5 points, of which the even ones are histograms, share one file per format. A
// reader that took the wrong length for a skipped block would land in the wrong place for those
// after it.
TEST(SpectrumConversion, ManyBlocksInEachFormatReadBackInAnyOrder)
{
    TempDirectory dir;
    std::vector<Spectrum> spectra;
    for (int b = 1; b <= 5; ++b) {
        Spectrum s = Sample(b % 2 == 0);
        s.n = b;  // a different length per block; the GENIE sections are sized for the longest
        s.x.clear();
        s.y.clear();
        s.e.clear();
        // Gives b + 1 values, the last of them used as a boundary only if b is even: block 2 gets
        // 20, 21 and 22.
        for (int i = 0; i <= b; ++i) s.x.push_back(static_cast<float>(10 * b + i));
        for (int i = 0; i < b; ++i) {
            // Halves and eighths are exact in binary, so a difference here points to a wrong block
            // and not to rounding.
            s.y.push_back(static_cast<float>(b) + 0.5f * static_cast<float>(i));
            s.e.push_back(0.125f * static_cast<float>(i + 1));
        }
        s.spectrumNumber = b;
        s.title = "block " + std::to_string(b);
        spectra.push_back(s);
    }
    for (const std::string format : {"TEXT", "DATAE", "DATA", "GENIE"}) {
        WriteFile(dir / ("all." + format), format, spectra);
        // The order goes back as well as forward, so no read can lean on the position where the
        // one before it ended.
        for (int b : {5, 2, 4, 1, 3}) {
            SCOPED_TRACE(format + " block " + std::to_string(b));
            ExpectSameSpectrum(ReadOk(dir / ("all." + format), b, format), KeptBy(format, spectra[b - 1]));
        }
        Spectrum none;
        EXPECT_EQ(ReadQuiet(dir / ("all." + format), 6, format, none), 4);
    }
}

// ---------------------------------------------------------------- whole programs

TEST(SpectrumProgram, AStopEndsTheProgramWithItsMessageAndAFailingStatus)
{
    // Here a real program runs in the temporary directory, which is why its messages show bare
    // file names. The last argument is the status: 1 gives the message, the line asking for ENTER
    // and exit status 1, while 0 lets the program go on and print the code.
    TempDirectory dir;
    const ProgramRun run = RunBuiltProgram("DataFormatProbe", {"read", "nofile.txt", "1", "TEXT", "1"}, "", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, " No such file nofile.txt\n Press ENTER to exit\n");

    const ProgramRun quiet = RunBuiltProgram("DataFormatProbe", {"read", "nofile.txt", "1", "TEXT", "0"}, "", dir.path());
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.output, " status 2 format TEXT\n");

    dir.Write("bad.txt", kTextBlock + "1 2 3\n4 5 six\n");
    const ProgramRun bad = RunBuiltProgram("DataFormatProbe", {"read", "bad.txt", "1", "DEFAULT", "1"}, "", dir.path(),
                                           {{"HVZP_FORMAT", "TEXT"}});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output,
              " line 16 of bad.txt: cannot read 'six' as a number\n Error reading file bad.txt\n Press ENTER to exit\n");

    const ProgramRun format =
        RunBuiltProgram("DataFormatProbe", {"read", "bad.txt", "1", "DEFAULT", "1"}, "", dir.path(), {{"HVZP_FORMAT", ""}});
    EXPECT_EQ(format.status, 1);
    EXPECT_EQ(format.output,
              " HVZP_FORMAT names no data format (GENIE, TEXT, DATAE or DATA): it is not defined\n Press ENTER to exit\n");
}

TEST(SpectrumProgram, ConvertsBetweenFormats)
{
    TempDirectory dir;
    dir.Write("in.dat", "2\nsample\n1.5 2.5 0.5\n3.5 4.5 0.25\n");
    const ProgramRun run = RunBuiltProgram("DataFormatProbe", {"convert", "in.dat", "1", "DATAE", "out.gen", "GENIE"}, "",
                                           dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const Spectrum back = ReadOk(dir / "out.gen", 1, "GENIE");
    EXPECT_EQ(back.title, "sample");
    // Only the 2 points are compared, since x may have a further value behind them, while e must
    // have exactly 2.
    EXPECT_EQ(Prefix(back.x, 2), (std::vector<float>{1.5f, 3.5f}));
    EXPECT_EQ(back.e, (std::vector<float>{0.5f, 0.25f}));
}

}  // namespace
