#include "fileio_WIN/Genie.h"

#include "fileio_WIN/DataFormats.h"
#include "fileio_WIN/Units.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Word w (from 1) of a file's bytes, little-endian.
std::uint32_t Word(const std::string& bytes, long w)
{
    const std::size_t at = static_cast<std::size_t>(w - 1) * 4;
    std::uint32_t value = 0;
    for (int b = 0; b < 4; ++b) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(at + b))) << (8 * b);
    return value;
}

std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The words of a text padded with blanks to `words` words: four characters each, the first
// in the lowest byte.
std::vector<std::uint32_t> TextWords(std::string text, int words)
{
    text.resize(static_cast<std::size_t>(4 * words), ' ');
    std::vector<std::uint32_t> result;
    for (int i = 0; i < words; ++i) {
        std::uint32_t w = 0;
        for (int b = 0; b < 4; ++b) w |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[4 * i + b])) << (8 * b);
        result.push_back(w);
    }
    return result;
}

void ExpectWords(const std::string& bytes, long first, const std::vector<std::uint32_t>& expected, const std::string& what)
{
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Word(bytes, first + static_cast<long>(i)), expected[i]) << what << ", word " << first + static_cast<long>(i);
}

void ExpectConstant(const std::string& bytes, long first, long last, std::uint32_t value, const std::string& what)
{
    for (long w = first; w <= last; ++w) EXPECT_EQ(Word(bytes, w), value) << what << ", word " << w;
}

const std::uint32_t kBlank = 0x20202020u;

Spectrum Make(int n, std::vector<float> x, std::vector<float> y, std::vector<float> e, bool histogram)
{
    Spectrum s;
    s.n = n;
    s.x = std::move(x);
    s.y = std::move(y);
    s.e = std::move(e);
    s.histogram = histogram;
    return s;
}

void WriteGenieFile(const std::string& path, int pointCount, const std::vector<Spectrum>& spectra)
{
    int status = 1;
    OpenSpectrumOutput(path, "GENIE", pointCount, status);
    ASSERT_EQ(status, 1);
    for (const Spectrum& s : spectra) {
        WriteSpectrum(s, status);
        ASSERT_EQ(status, 1);
    }
    CloseSpectrumOutput();
}

int ReadQuiet(const std::string& path, int k, Spectrum& s)
{
    std::string format = "GENIE";
    int status = 0;
    ReadSpectrum(s, path, k, format, status);
    return status;
}

void Patch(const std::string& path, long w, std::uint32_t value)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((w - 1) * 4);
    for (int b = 0; b < 4; ++b) f.put(static_cast<char>((value >> (8 * b)) & 0xFF));
}

TEST(GenieLayout, ASmallFileHoldsEveryWordWhereTheFormatPutsIt)
{
    TempDirectory dir;
    const std::string path = (dir / "small.gen").string();
    // Values beyond n in the caller's containers must not reach the file.
    Spectrum first = Make(3, {1, 2, 3, 99, 99, 99}, {4, -5, 6, 99, 99}, {0.5f, 0.25f, 0.125f, 99}, false);
    first.instrument = "VEXA";
    first.user = "Jones";
    first.runNumber = 11;
    first.spectrumNumber = 1;
    first.title = "first spectrum";
    first.runDate = "12-MAR-2021";
    first.xCaption = "Q";
    first.yCaption = "S(Q)";
    Spectrum second = Make(2, {10, 20, 30}, {8, 7}, {1, 2}, true);
    second.instrument = "T3X5";
    second.runNumber = -3;
    second.spectrumNumber = 2;
    second.title = "second";
    WriteGenieFile(path, 4, {first, second});

    const std::string bytes = ReadWholeFile(path);
    // Sections of N+2 = 6 words; each spectrum takes 185 + 3*6 = 203 words; spectrum 2 starts at
    // 92 + 203 = 295 and ends at word 497, inside record 4.
    ASSERT_EQ(bytes.size(), 4u * 512u);
    ExpectConstant(bytes, 1, 20, kBlank, "file header");
    ExpectWords(bytes, 21, {1, 42, 0, 0, 92, 2, 185, 6, 6, 6}, "file header");
    ExpectConstant(bytes, 31, 41, 0, "file header");
    ExpectConstant(bytes, 42, 91, kBlank, "file header");
    // Record 1 ends with the 30 zero words and the first 7 header words of spectrum 1.
    const std::uint32_t nameLength = static_cast<std::uint32_t>(path.size());
    const std::vector<std::uint32_t> name = TextWords(path, 20);
    ExpectConstant(bytes, 92, 124, 0, "record 1");
    ExpectWords(bytes, 125, {nameLength, name[0], name[1], name[2]}, "record 1");

    struct Expected {
        long start;
        const Spectrum* s;
        std::vector<std::uint32_t> x, y, e, extremes;
    };
    const Expected spectra[] = {
        {92, &first, {Bits(1), Bits(2), Bits(3), 0, 0, 0}, {Bits(4), Bits(-5), Bits(6), 0, 0, 0},
         {Bits(0.5f), Bits(0.25f), Bits(0.125f), 0, 0, 0}, {Bits(1), Bits(3), Bits(-5), Bits(6)}},
        {295, &second, {Bits(10), Bits(20), Bits(30), 0, 0, 0}, {Bits(8), Bits(7), 0, 0, 0, 0},
         {Bits(1), Bits(2), 0, 0, 0, 0}, {Bits(10), Bits(20), Bits(7), Bits(8)}},
    };
    for (const Expected& x : spectra) {
        const long c = x.start;
        const std::string what = "spectrum at word " + std::to_string(c);
        const Spectrum& s = *x.s;
        auto header = [&](int j) { return c + 29 + j; };
        ExpectConstant(bytes, c, c + 29, 0, what + " leading zeros");
        ExpectConstant(bytes, header(1), header(3), 0, what);
        ExpectWords(bytes, header(4), {nameLength}, what + " name length");
        ExpectWords(bytes, header(5), name, what + " file name");
        ExpectWords(bytes, header(25), {0, 0}, what);
        ExpectWords(bytes, header(27), TextWords(s.instrument, 2), what + " instrument");
        ExpectWords(bytes, header(29), {6, 0, nameLength, 0, 0}, what);
        ExpectWords(bytes, header(34), TextWords(s.title, 20), what + " title");
        ExpectWords(bytes, header(54),
                    {static_cast<std::uint32_t>(s.spectrumNumber), static_cast<std::uint32_t>(s.n),
                     static_cast<std::uint32_t>(s.runNumber)},
                    what + " numbers");
        ExpectWords(bytes, header(57), TextWords(s.user, 5), what + " user");
        ExpectWords(bytes, header(62), {kBlank}, what);
        ExpectWords(bytes, header(63), TextWords(s.runDate, 5), what + " run date");
        ExpectConstant(bytes, header(68), header(91), kBlank, what);
        ExpectConstant(bytes, header(92), header(118), 0, what);
        ExpectWords(bytes, header(119), x.extremes, what + " x(1), x(n), smallest and largest y");
        ExpectWords(bytes, header(123), TextWords(s.xCaption, 10), what + " x caption");
        ExpectWords(bytes, header(133), TextWords(s.yCaption, 10), what + " y caption");
        ExpectConstant(bytes, header(143), header(155), 0, what);
        ExpectWords(bytes, c + 185, x.x, what + " x section");
        ExpectWords(bytes, c + 191, x.y, what + " y section");
        ExpectWords(bytes, c + 197, x.e, what + " e section");
    }
    ExpectConstant(bytes, 498, 512, 0, "rest of the last record");
}

TEST(GenieLayout, SpectrumTwoOfAFileForFiveHundredPointsStartsAtWord1783)
{
    TempDirectory dir;
    const std::string path = (dir / "big.gen").string();
    WriteGenieFile(path, 500, {Make(1, {1}, {2}, {3}, false), Make(2, {5, 6}, {7, 8}, {9, 10}, false)});
    const std::string bytes = ReadWholeFile(path);
    // Word 1783 is word 119 of record 14.
    const long start = 13 * 128 + 119;
    ASSERT_EQ(start, 1783);
    EXPECT_EQ(Word(bytes, start - 502), Bits(3)) << "e(1) of spectrum 1";
    ExpectConstant(bytes, start - 501, start - 1, 0, "padding of the e section of spectrum 1");
    ExpectConstant(bytes, start, start + 32, 0, "leading zeros and header words 1 to 3");
    EXPECT_EQ(Word(bytes, start + 33), static_cast<std::uint32_t>(path.size()));
    EXPECT_EQ(Word(bytes, start + 29 + 55), 2u);
    EXPECT_EQ(Word(bytes, start + 185), Bits(5));
    EXPECT_EQ(Word(bytes, start + 185 + 502), Bits(7));
    EXPECT_EQ(Word(bytes, start + 185 + 2 * 502), Bits(9));
}

TEST(GenieFile, TheCountIsWrittenOnlyWhenTheFileIsFinished)
{
    TempDirectory dir;
    const std::string path = (dir / "three.gen").string();
    int status = 1;
    OpenSpectrumOutput(path, "GENIE", 2, status);
    for (int i = 1; i <= 3; ++i) WriteSpectrum(Make(1, {static_cast<float>(i)}, {1}, {1}, false), status);
    ASSERT_TRUE(FlushUnit(kGenieWriteUnit));
    std::string first(512, '\0');
    ASSERT_EQ(ReadDirect(kGenieWriteUnit, 1, first.data(), first.size()), 0);
    EXPECT_EQ(Word(first, 26), 0u);
    // An unfinished file has no name yet: it takes its name when it is finished.
    EXPECT_FALSE(std::filesystem::exists(path));
    Spectrum s;
    CloseSpectrumOutput();
    EXPECT_EQ(Word(ReadWholeFile(path), 26), 3u);
    EXPECT_EQ(ReadQuiet(path, 3, s), 1);
    EXPECT_EQ(s.x[0], 3.0f);
    EXPECT_EQ(ReadQuiet(path, 4, s), 4);
    EXPECT_EQ(ReadQuiet(path, 0, s), 4);
}

TEST(GenieFile, LastBoundaryOfAHistogramAndZeroForPoints)
{
    TempDirectory dir;
    const std::string path = (dir / "kinds.gen").string();
    WriteGenieFile(path, 3, {Make(3, {1, 2, 3, 4}, {1, 1, 1}, {1, 1, 1}, true),
                             Make(3, {1, 2, 3, 4}, {1, 1, 1}, {1, 1, 1}, false), Make(0, {}, {}, {}, false)});
    Spectrum s;
    ASSERT_EQ(ReadQuiet(path, 1, s), 1);
    EXPECT_EQ(s.x, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_TRUE(s.histogram);
    ASSERT_EQ(ReadQuiet(path, 2, s), 1);
    EXPECT_EQ(s.x, (std::vector<float>{1, 2, 3, 0}));
    EXPECT_FALSE(s.histogram);
    ASSERT_EQ(ReadQuiet(path, 3, s), 1);
    EXPECT_EQ(s.n, 0);
    EXPECT_EQ(s.x, (std::vector<float>{0}));
    EXPECT_TRUE(s.y.empty());
}

TEST(GenieFile, TextsAreCutToTheirFields)
{
    TempDirectory dir;
    const std::string path = (dir / "texts.gen").string();
    Spectrum s = Make(1, {1}, {2}, {3}, false);
    s.instrument = "INSTRUMENT";
    s.title = std::string(79, 't') + "TT";
    s.user = std::string(25, 'u');
    s.runDate = "  leading blanks kept";
    s.xCaption = std::string(50, 'x');
    s.yCaption = "y";
    WriteGenieFile(path, 1, {s});
    Spectrum back;
    ASSERT_EQ(ReadQuiet(path, 1, back), 1);
    EXPECT_EQ(back.instrument, "INSTRUME");
    EXPECT_EQ(back.title, std::string(79, 't') + "T");
    EXPECT_EQ(back.user, std::string(20, 'u'));
    EXPECT_EQ(back.runDate, "  leading blanks kep");
    EXPECT_EQ(back.xCaption, std::string(40, 'x'));
    EXPECT_EQ(back.yCaption, "y");
}

TEST(GenieFile, ASpectrumLongerThanTheSectionsIsRefused)
{
    TempDirectory dir;
    const std::string path = (dir / "sized.gen").string();
    int status = 1;
    OpenSpectrumOutput(path, "GENIE", 2, status);
    // Sections of 4 words: 3 points and their last boundary still fit.
    WriteSpectrum(Make(3, {1, 2, 3, 4}, {5, 6, 7}, {8, 9, 10}, true), status);
    EXPECT_EQ(status, 1);
    status = 0;
    WriteSpectrum(Make(4, {1, 2, 3, 4}, {5, 6, 7, 8}, {1, 1, 1, 1}, false), status);
    EXPECT_EQ(status, kSpectrumTooLong);
    EXPECT_EQ(GenieFailureDetail(), "A spectrum of 4 points does not fit the sections of 4 words of " + path);
    CloseSpectrumOutput();
    EXPECT_EQ(Word(ReadWholeFile(path), 26), 1u);
    // 91 + 185 + 3*4 = 288 words: three records; the refused spectrum would have made four.
    EXPECT_EQ(ReadWholeFile(path).size(), 3u * 512u) << "the refused spectrum left nothing in the file";
    Spectrum s;
    ASSERT_EQ(ReadQuiet(path, 1, s), 1);
    EXPECT_EQ(s.x, (std::vector<float>{1, 2, 3, 4}));
}

TEST(GenieFile, WritingWithoutAStartedFileReturnsThree)
{
    TempDirectory dir;
    int status = 1;
    OpenSpectrumOutput((dir / "once.gen").string(), "GENIE", 2, status);
    CloseSpectrumOutput();
    WriteSpectrum(Make(1, {1}, {2}, {3}, false), status);
    EXPECT_EQ(status, 3);
    CloseSpectrumOutput();  // reports nothing
    status = 0;
    WriteGenie(Spectrum{}, 3, kGenieFinishFile, "", status);
    EXPECT_EQ(status, 3);
    Spectrum s;
    EXPECT_EQ(ReadQuiet((dir / "once.gen").string(), 1, s), 4) << "a finished file without spectra";
}

TEST(GenieFile, AStopForAnOverlongSpectrumKeepsWhatWasWritten)
{
    TempDirectory dir;
    const ProgramRun run = RunBuiltProgram("DataFormatProbe", {"genie-overflow", "out.gen"}, "", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, " A spectrum of 5 points does not fit the sections of 4 words of out.gen\n Press ENTER to exit\n");
    Spectrum s;
    ASSERT_EQ(ReadQuiet((dir / "out.gen").string(), 1, s), 1);
    EXPECT_EQ(s.y, (std::vector<float>{3, 4}));
    EXPECT_EQ(ReadQuiet((dir / "out.gen").string(), 2, s), 4);
}

struct DamageCase {
    std::string name;
    long word;  // 0: cut the file to `value` bytes instead
    std::uint32_t value;
    int k;
    std::string detail;
    std::vector<std::pair<long, std::uint32_t>> morePatches = {};
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class GenieDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(GenieDamage, IsReportedAsAReadError)
{
    const DamageCase& c = GetParam();
    TempDirectory dir;
    const std::string path = (dir / "d.gen").string();
    // N = 200: sections of 202 words; spectrum 2 starts at 92 + 185 + 3*202 = 883, its header
    // fills words 913 to 1067 (records 8 and 9), its e section starts at word 1472 (record 12).
    WriteGenieFile(path, 200, {Make(2, {1, 2}, {3, 4}, {5, 6}, false), Make(2, {1, 2}, {3, 4}, {5, 6}, false)});
    if (c.word > 0) Patch(path, c.word, c.value);
    else std::filesystem::resize_file(path, c.value);
    for (const auto& [word, value] : c.morePatches) Patch(path, word, value);
    Spectrum s;
    std::string format = "GENIE";
    int status = 0;
    ReadSpectrum(s, path, c.k, format, status);
    EXPECT_EQ(status, c.detail.empty() ? 1 : 5);
    if (c.detail.empty()) return;
    std::string detail = c.detail;
    if (const auto at = detail.find("PATH"); at != std::string::npos) detail.replace(at, 4, path);
    EXPECT_NE(SpectrumFailureDetail().find(detail), std::string::npos) << SpectrumFailureDetail();
    status = 1;
    const StopResult stop = CaptureStop(dir, [&] { ReadSpectrum(s, path, c.k, format, status); });
    ASSERT_TRUE(stop.stopped);
    EXPECT_EQ(SplitLines(stop.output).back(), " Error reading file " + path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GenieDamage,
    testing::Values(DamageCase{"Word23NotZero", 23, 7, 1, "is not a GENIE file"},
                    DamageCase{"Word24NotZero", 24, 0x80000000u, 1, "is not a GENIE file"},
                    DamageCase{"PointCountFillingTheSections", 883 + 29 + 55, 201, 2, ""},
                    DamageCase{"PointCountBeyondTheSections", 883 + 29 + 55, 202, 2,
                               "Spectrum 2 of PATH claims 202 points, more than its sections hold (201)"},
                    DamageCase{"NegativePointCount", 883 + 29 + 55, 0xFFFFFFFFu, 2, "claims -1 points"},
                    DamageCase{"SectionsBeyondTheFile", 28, 0x7FFFFFF0u, 1, "ends inside spectrum 1"},
                    DamageCase{"ImpossibleStart", 25, 0, 1, "impossible section positions"},
                    DamageCase{"CutInsideSpectrum2", 0, 9 * 512, 2, "ends inside spectrum 2"},
                    DamageCase{"CutInsideItsHeader", 0, 8 * 512, 2, "ends inside the header of spectrum 2"},
                    DamageCase{"CutInsideTheFileHeader", 0, 300, 1, "too short for the header"},
                    // The file ends with word 883 + 791 - 1 = 1673, in record 14 (words 1665 to
                    // 1792). Spectrum k starts at 92 + (k-1) 791: spectrum 3 at 1674, inside the
                    // last record, spectrum 4 at 2465, beyond it.
                    DamageCase{"SpectrumThreeInsideTheLastRecord", 26, 3, 3, "ends inside the header of spectrum 3"},
                    DamageCase{"SpectrumFourBeyondTheFile", 26, 4, 4,
                               "Spectrum 4 of PATH would start beyond the end of the file"},
                    // With sections of 2^31 - 1 words each the start of spectrum 2^31 - 1 is
                    // 92 + (2^31 - 2) (2^33 - 4), beyond any 64-bit integer.
                    DamageCase{"PositionBeyondEveryInteger", 26, 0x7FFFFFFFu, 0x7FFFFFFF,
                               "Spectrum 2147483647 of PATH would start beyond the end of the file",
                               {{27, 0x7FFFFFFFu}, {28, 0x7FFFFFFFu}, {29, 0x7FFFFFFFu}, {30, 0x7FFFFFFFu}}},
                    DamageCase{"OriginBeyondTheFile", 25, 1793, 1, "Spectrum 1 of PATH would start beyond the end of the file"},
                    DamageCase{"PointCountBeyondTheFileWithinItsSections", 28, 0x7FFFFFF0u, 1,
                               "ends inside spectrum 1, which claims 100000000 points",
                               {{29, 0x7FFFFFF0u}, {30, 0x7FFFFFF0u}, {92 + 29 + 55, 100000000u}}}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(GenieFile, AFileReadInThisRunIsNotReplaced)
{
    TempDirectory dir;
    const std::string path = (dir / "in.gen").string();
    WriteGenieFile(path, 1, {Make(1, {1}, {2}, {3}, false)});
    Spectrum s;
    ASSERT_EQ(ReadQuiet(path, 1, s), 1);
    const std::string before = ReadWholeFile(path);
    int status = 0;
    const StopResult run = CaptureStop(dir, [&] { OpenSpectrumOutput(path, "GENIE", 5, status); });
    EXPECT_EQ(status, 2);
    EXPECT_EQ(run.output, " Output file " + path + " is an input of this run: it is not replaced\n");
    EXPECT_EQ(ReadWholeFile(path), before);
}

TEST(GenieArrays, TakeTheFirstWordsOfEachSection)
{
    TempDirectory dir;
    const std::string path = (dir / "arrays.gen").string();
    std::vector<float> ramp(2500);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);
    WriteGenieFile(path, 2500, {Make(2, {10, 20, 30}, {7, 8}, {1, 2}, true), Make(2500, ramp, ramp, ramp, false)});
    std::vector<float> a, b, c;
    int count = 0;
    ReadGenieArrays(path, 1, a, b, c, count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(a, (std::vector<float>{10, 20, 30}));
    EXPECT_EQ(b, (std::vector<float>{7, 8, 0}));
    EXPECT_EQ(c, (std::vector<float>{1, 2, 0}));
    ReadGenieArrays(path, 2, a, b, c, count);
    EXPECT_EQ(count, 2000);
    EXPECT_EQ(a.back(), 1999.0f);
    EXPECT_EQ(c.back(), 1999.0f);

    // A header whose sections and spectrum number put the start beyond any integer is no file
    // to read from.
    const std::string damaged = (dir / "damaged.gen").string();
    std::filesystem::copy_file(path, damaged);
    Patch(damaged, 27, 0x7FFFFFFFu);
    Patch(damaged, 28, 0x7FFFFFFFu);
    TempDirectory beyond;
    const StopResult overflow = CaptureStop(beyond, [&] { ReadGenieArrays(damaged, 0x7FFFFFFF, a, b, c, count); });
    EXPECT_EQ(count, 0);
    EXPECT_EQ(overflow.output, " Error while reading in data\n");

    TempDirectory other;
    const StopResult missing = CaptureStop(other, [&] { ReadGenieArrays((dir / "none.gen").string(), 1, a, b, c, count); });
    EXPECT_EQ(count, 0);
    EXPECT_EQ(missing.output, " Error while reading in data\n");
}

TEST(GenieWords, TextsAndNumbersAsTheFileHoldsThem)
{
    std::array<std::uint32_t, 3> words{};
    GenieWordsOfText("ABCDEFG", 12, words);
    EXPECT_EQ(words[0], 0x44434241u);
    EXPECT_EQ(words[1], 0x20474645u);
    EXPECT_EQ(words[2], 0x20202020u);
    EXPECT_EQ(GenieText(words), "ABCDEFG     ");
    EXPECT_EQ(GenieWordOfInteger(-2), 0xFFFFFFFEu);
    EXPECT_EQ(GenieWordOfReal(1.0f), 0x3F800000u);
    EXPECT_EQ(GenieReal(0xC0000000u), -2.0f);
}

}  // namespace
