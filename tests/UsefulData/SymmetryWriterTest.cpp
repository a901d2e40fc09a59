// SymmetryWriter and its conversion: the installed table and a loose free-format rewriting of
// it come back byte for byte; names, numbering and code lines follow the table layout; every
// part that cannot be read ends with its code and leaves an existing output untouched.
#include "UsefulData/SymmetryTable.h"
#include "config/SpaceGroup.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include "InstalledTable.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// Runs one conversion inside dir: input goes to in.dat, is converted through two units into
// out.dat, and the text of out.dat comes back in output. Both units are closed before the
// read-back, so output also holds what was written ahead of an error; RecordLayout and
// SharedTableFault compare that partial text. The checks are EXPECT because gtest's ASSERT macros
// need a function that returns void.
SymmetryConversion Convert(const TempDirectory& dir, const std::string& input, std::string& output)
{
    dir.Write("in.dat", input);
    const int in = FreeUnit();
    EXPECT_EQ(OpenRead(in, (dir / "in.dat").string(), ""), 0);
    const int out = FreeUnit();
    EXPECT_EQ(OpenWrite(out, (dir / "out.dat").string(), ""), 0);
    const SymmetryConversion result = ConvertSymmetryTable(in, out);
    CloseUnit(in);
    CloseUnit(out);
    output = dir.Read("out.dat");
    return result;
}

// A number as a person would type it: no padding, no trailing zeros ("0.5000000000" is 0.5).
std::string Unpadded(const std::string& field)
{
    std::string text = field;
    // Zeros are cut only behind a decimal point, so 10 stays 10. The point itself stops the loop:
    // 0.000000 shrinks to "0." and then to "0".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // rfind at position 0 is a prefix test: 0.25 becomes .25, but 10.5 keeps its zero.
    if (text.rfind("0.", 0) == 0) text.erase(0, 1);           // .5
    if (text.rfind("-0.", 0) == 0) text.erase(1, 1);          // -.5
    // A field such as ".000" has lost all its characters by now and must still stand for a number,
    // or the line would have one value too few.
    if (text.empty() || text == "-") text = "0";
    return text;
}

// Strips the padding from each word and puts the separator between words only, so no line starts
// or ends with a comma.
std::string Joined(const std::vector<std::string>& words, const std::string& separator)
{
    std::string text;
    for (std::size_t k = 0; k < words.size(); ++k) text += (k ? separator : "") + Unpadded(words[k]);
    return text;
}

// Returns the comment together with the one character before the '!', because the converter keeps
// that character (blank or tab) in a record header. A line without '!' gives an empty string; a
// '!' must not stand in the first column, as there is no character before it to take.
std::string CommentFrom(const std::string& line)
{
    const auto bang = line.find('!');
    return bang == std::string::npos ? "" : line.substr(bang - 1);
}

// The installed table written again loosely: other section headers, numbers separated by
// commas or blanks and without padding, matrix elements sometimes as reals, record headers
// without a name field, codes one per line, and blank and comment lines between records.
std::string LooseTable()
{
    const auto& lines = InstalledLines();
    std::string text;
    // i walks the installed lines and has to move by one for each of them, however many loose
    // lines are put. One missed step and all later column cuts would fall on the wrong line.
    std::size_t i = 0;
    auto put = [&](const std::string& line) { text += line + "\n"; };
    put("centring vectors follow");
    ++i;
    std::vector<int> centring;
    for (int type = 0; type < 7; ++type) {
        const std::string& count = lines[i++];
        // The first two columns hold the number of vector lines that follow; the text behind them
        // is copied as it stands.
        centring.push_back(std::stoi(count.substr(0, 2)));
        put(Unpadded(Words(count.substr(0, 2))[0]) + " " + count.substr(2));
        for (int k = 0; k < centring.back(); ++k) put(Joined(Words(lines[i++]), ","));
    }
    for (int section = 0; section < 3; ++section) {
        put("! section " + std::to_string(section + 2));
        ++i;
        const int count = section == 0 ? 26 : section == 1 ? 48 : 24;
        for (int k = 0; k < count; ++k, ++i) {
            const std::string& line = lines[i];
            auto values = Words(line.substr(0, line.find('!')));
            if (k % 3 == 1)
                for (auto& v : values) v += ".0";
            // Even rows are separated by blanks and odd rows by a comma and a blank, so both
            // styles occur in each section.
            put(Joined(values, k % 2 ? ", " : " ") + CommentFrom(line));
        }
    }
    for (int section = 0; section < 4; ++section) {
        put("constraint table " + std::to_string(section + 1));
        ++i;
        // Everything from the tab on is replaced by another comment. The output can match the
        // installed table only if the converter writes the text behind the tab itself.
        for (int k = 0; k < 19; ++k, ++i) put(Joined(Words(lines[i].substr(0, lines[i].find('\t'))), ",") + " ! row");
    }
    for (const InstalledRecord& record : InstalledRecords()) {
        const std::string& header = lines[i++];
        // Nine columns hold "spg", the number and the setting, as in "spg 225 1". Leaving out the
        // name field behind them forces the converter to rebuild it from the comment.
        put(header.substr(0, 9) + CommentFrom(header));
        // The three counts are three columns wide each; the text behind them is dropped and has to
        // be written anew.
        put(Joined(Words(lines[i++].substr(0, 9)), ","));
        // Cutting at the tab drops the running number of each operation, which the converter must
        // count out again. Lines alternate between two blanks and a comma as separator.
        for (std::size_t j = 0; j < record.rotations.size(); ++j, ++i)
            put(Joined(Words(lines[i].substr(0, lines[i].find('\t'))), j % 2 ? "," : "  "));
        for (const InstalledSite& site : record.sites) {
            // 36 columns are three integers of width 3 and three coordinates of width 9 (9 + 27).
            // The site's comment is kept, since it cannot be derived from the numbers.
            put(Joined(Words(lines[i].substr(0, 36)), ",") + CommentFrom(lines[i]));
            ++i;
            for (const std::string& codes : site.codeLines) {
                for (const std::string& code : Words(codes)) put(code);
                // One installed line may have become many loose lines, yet it counts as one step
                // of i.
                ++i;
            }
        }
        // Extra lines go after a complete record, where they are passed over; inside a record the
        // converter would be expecting data.
        if (record.number % 50 == 0) put("");
        if (record.number % 70 == 0) put("! a remark between records");
    }
    return text;
}

// stopLineNumber 0 means that no foreign line ended the records: all 261 were taken up to the end
// of the input.
TEST(ConvertSymmetryTable, TheInstalledTableIsUnchanged)
{
    TempDirectory dir;
    std::string output;
    const SymmetryConversion result = Convert(dir, ReadWholeFile(kInstalledTable), output);
    EXPECT_EQ(result.error, 0) << result.problem;
    EXPECT_EQ(result.records, 261);
    EXPECT_EQ(result.stopLineNumber, 0);
    EXPECT_EQ(output, ReadWholeFile(kInstalledTable));
}

TEST(ConvertSymmetryTable, ALooseRewritingComesBackByteForByte)
{
    TempDirectory dir;
    const std::string loose = LooseTable();
    // Without this guard a LooseTable that returned the installed text unchanged would let the
    // test pass while repeating the previous one.
    ASSERT_NE(loose, ReadWholeFile(kInstalledTable));
    std::string output;
    const SymmetryConversion result = Convert(dir, loose, output);
    EXPECT_EQ(result.error, 0) << result.problem;
    EXPECT_EQ(result.records, 261);
    EXPECT_EQ(output, ReadWholeFile(kInstalledTable));
}

// ---- records written after the installed shared tables ----

struct RecordCase {
    // Becomes the suffix of the gtest test name, so it must be unique within the suite and hold
    // only letters and digits.
    const char* name;
    std::string records;   // input after the shared tables
    int error;
    std::string expected;  // output after the shared tables (the part written before a failure)
};

// Builds a record of 100 equal operations, as loose input or as the expected output. The number
// behind the tab is two columns wide: operation 1 shows " 1", 99 shows "99", and 100 no longer
// fits and shows "**".
std::string HundredOperations(bool output)
{
    std::string text = output ? "spg   1 1 P1         ! P1\n  1 100  0\t! centering,nsymm,nWyckoff\n"
                              : "spg   1 1 ! P1\n1 100 0\n";
    for (int j = 1; j <= 100; ++j) {
        if (!output) text += "1 0 0 0.25\n";
        else text += "  1 0.000000 0.000000 0.250000\t! " + (j < 100 ? std::string(j < 10 ? " " : "") + std::to_string(j) : "**") + "\n";
    }
    return text;
}

// The ending of each count line in the output. The loose inputs leave it out, so the converter has
// to supply it.
const std::string kCount = "\t! centering,nsymm,nWyckoff\n";

// A record at the capacities: 192 operations, 48 sites, the last with 192 codes.
std::string FullRecord(bool output)
{
    std::string text = output ? "spg   1 1 P1         ! P1\n  1 192 48" + kCount : "spg   1 1 ! P1\n1 192 48\n";
    for (int j = 1; j <= 192; ++j)
        text += output ? "  2 0.500000 0.000000 0.000000\t! " + (j < 10 ? " " + std::to_string(j) : j < 100 ? std::to_string(j) : "**") + "\n"
                       : "2 .5 0 0\n";
    for (int s = 1; s <= 48; ++s) {
        // Sites 1 to 47 have one code each; only the last one reaches the limit of 192.
        const int m = s == 48 ? 192 : 1;
        text += output ? FormatToString("(I3,A)", m, " 19 17 0.000000 0.000000 0.000000\n") : std::to_string(m) + " 19 17 0 0 0\n";
        for (int k = 1; k <= m; ++k) {
            text += output ? FormatToString("(I3)", k) : std::to_string(k) + " ";
            // A line closes after 24 codes or after the last code. At 192 both conditions hold at
            // once (8 x 24), which gives a single line end and no empty line after it.
            if (output && (k % 24 == 0 || k == m)) text += "\n";
        }
        // The loose form has all codes of a site on one line, 192 of them for the last site, so
        // the splitting into lines of 24 is the converter's work.
        if (!output) text += "\n";
    }
    return text;
}

// Each case puts its records behind the intact shared tables, so a difference in the output comes
// from the record part alone.
class RecordLayout : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordLayout, WritesTheRecordLines)
{
    const RecordCase& c = GetParam();
    TempDirectory dir;
    std::string output;
    const SymmetryConversion result = Convert(dir, InstalledSharedTables() + c.records, output);
    // An EXPECT, so that for a failing case the text written before the failure is still compared
    // below.
    EXPECT_EQ(result.error, c.error) << result.problem;
    // Has to be an ASSERT: with an output shorter than the shared tables, the substr in the next
    // check would throw instead of reporting.
    ASSERT_EQ(output.substr(0, InstalledSharedTables().size()), InstalledSharedTables());
    EXPECT_EQ(output.substr(InstalledSharedTables().size()), c.expected);
}

// The name field is the first word after '!', in capitals, cut or padded to ten characters;
// without a comment the word "spg" itself is taken. A line starting with lower-case "spg" counts
// as a record, so "spgabcd" is an error, while "SPG" or other text just ends the records with
// error 0. In the failing cases the expected text shows how far writing got: the header is out
// before the counts are checked, and the site line before its number of codes is, as 193 shows. A
// site with no codes to read still gets one empty line.
INSTANTIATE_TEST_SUITE_P(
    Records, RecordLayout,
    ::testing::Values(
        RecordCase{"NoRecords", "", 0, ""},
        RecordCase{"TwoWordNameKeepsTheFirstWord", "spg 225 1 ! Fm-3m  F 4/m -3 2/m\n7 0 0\n", 0,
                   "spg 225 1 FM-3M      ! Fm-3m  F 4/m -3 2/m\n  7  0  0" + kCount},
        RecordCase{"LongNameIsCutToTenInItsField", "spg 230 1 ! abcdefghijklmn xyz\n1,0,0\n", 0,
                   "spg 230 1 ABCDEFGHIJ ! abcdefghijklmn xyz\n  1  0  0" + kCount},
        RecordCase{"WithoutCommentTheLinesFirstWordIsTheName", "spg  14 1\n1 0 0\n", 0,
                   "spg  14 1 SPG       \n  1  0  0" + kCount},
        RecordCase{"BuilderHeaderBecomesTheStandardOne", "spg  14 1\t\t! P21/c\n1 0 0\n", 0,
                   "spg  14 1 P21/C     \t! P21/c\n  1  0  0" + kCount},
        RecordCase{"OperationsFromTheHundredthShowStars", HundredOperations(false), 0, HundredOperations(true)},
        RecordCase{"SiteBelowTheCentringCountHasAnEmptyCodeLine",
                   "spg 225 1 ! x\n7 1 2\n1 0 0 0\n2 19 17 0 0 0 ! 2x (0,0,0)\n\n-4 19 17 .5 .5 .5\n\n", 0,
                   "spg 225 1 X          ! x\n  7  1  2" + kCount +
                       "  1 0.000000 0.000000 0.000000\t!  1\n  2 19 17 0.000000 0.000000 0.000000 ! 2x (0,0,0)\n\n"
                       " -4 19 17 0.500000 0.500000 0.500000\n\n"},
        RecordCase{"CodesRunOverLinesAndAreWritten24ToALine",
                   "spg   1 1 ! x\n1 0 1\n26 19 1 0 0 0\n1 2 3 4 5 6 7 8 9 10\n11 12 13 14 15 16 17 18 19 20 21 22 23 24 "
                   "25\n26 ! done\n",
                   0,
                   "spg   1 1 X          ! x\n  1  0  1" + kCount +
                       " 26 19  1 0.000000 0.000000 0.000000\n"
                       "  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24\n 25 26\n"},
        RecordCase{"BlankAndCommentLinesBetweenRecordsArePassedOver",
                   "spg   1 1 ! a\n1 0 0\n\n   \n! remark\n  ! indented remark\nspg   2 1 ! b\n1 0 0\n", 0,
                   "spg   1 1 A          ! a\n  1  0  0" + kCount + "spg   2 1 B          ! b\n  1  0  0" + kCount},
        RecordCase{"ALineThatIsNoRecordEndsTheRecords", "spg   1 1 ! a\n1 0 0\nend of table\nspg   2 1 ! b\n1 0 0\n", 0,
                   "spg   1 1 A          ! a\n  1  0  0" + kCount},
        RecordCase{"UpperCaseSpgIsNoRecord", "SPG   1 1 ! a\n1 0 0\n", 0, ""},
        RecordCase{"HeaderColumnsNotNumbers", "spgabcd 1 ! a\n1 0 0\n", kRecordHeaderFailed, ""},
        RecordCase{"CountLineNotNumbers", "spg   1 1 ! a\n1 x 0\n", kRecordCountFailed, "spg   1 1 A          ! a\n"},
        RecordCase{"CentringTypeBeyondSeven", "spg   1 1 ! a\n8 1 0\n", kRecordCountFailed, "spg   1 1 A          ! a\n"},
        RecordCase{"OperationsBeyond192", "spg   1 1 ! a\n1 193 0\n", kRecordCountFailed, "spg   1 1 A          ! a\n"},
        RecordCase{"SitesBeyond48", "spg   1 1 ! a\n1 1 49\n", kRecordCountFailed, "spg   1 1 A          ! a\n"},
        RecordCase{"Exactly192OperationsAnd48SitesAreTaken", FullRecord(false), 0, FullRecord(true)},
        RecordCase{"OperationNotNumbers", "spg   1 1 ! a\n1 1 0\n1 0 half 0\n", kOperationFailed,
                   "spg   1 1 A          ! a\n  1  1  0" + kCount},
        RecordCase{"SiteNotNumbers", "spg   1 1 ! a\n1 1 1\n1 0 0 0\n1 19 q 0 0 0\n", kSiteFailed,
                   "spg   1 1 A          ! a\n  1  1  1" + kCount + "  1 0.000000 0.000000 0.000000\t!  1\n"},
        RecordCase{"CodeNotANumber", "spg   1 1 ! a\n1 1 1\n1 0 0 0\n1 19 1 0 0 0\nfirst\n", kSiteCodesFailed,
                   "spg   1 1 A          ! a\n  1  1  1" + kCount +
                       "  1 0.000000 0.000000 0.000000\t!  1\n  1 19  1 0.000000 0.000000 0.000000\n"},
        RecordCase{"CodesBeyond192", "spg   1 1 ! a\n1 1 1\n1 0 0 0\n193 19 1 0 0 0\n", kSiteCodesFailed,
                   "spg   1 1 A          ! a\n  1  1  1" + kCount +
                       "  1 0.000000 0.000000 0.000000\t!  1\n193 19  1 0.000000 0.000000 0.000000\n"}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// A converted record is read back by the suite's own table reader, whatever its operation count.
struct ReadBackCase {
    const char* name;
    // The counts lie on both sides of 100, where the operation number in the output turns into
    // "**", and at the limit of 192.
    int operations;
};

class ConvertedRecord : public ::testing::TestWithParam<ReadBackCase> {};

// Feeds the converter's output to ReadSpaceGroup, which shows that the stars standing for large
// operation numbers do not disturb reading.
TEST_P(ConvertedRecord, IsReadBackByTheTableReader)
{
    const int operations = GetParam().operations;
    TempDirectory dir;
    std::string records = "spg   1 1 ! P1\n1 " + std::to_string(operations) + " 1\n";
    for (int j = 1; j <= operations; ++j) records += "2 .5 0 0\n";
    // One site with one code follows the operations; wyckoffCount 1 below shows that the reader
    // found it after the right number of operation lines.
    records += "1 19 17 0 0 0\n1\n";
    std::string output;
    const SymmetryConversion result = Convert(dir, InstalledSharedTables() + records, output);
    ASSERT_EQ(result.error, 0) << result.problem;
    {
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before ReadSpaceGroup opens it.
        std::ofstream((dir / "spacegroups.dat").string(), std::ios::binary) << output;
    }
    // The value ends in "/" like the one in kTables. The scoped object must stay alive until the
    // table has been read.
    ScopedEnvironment tables("HVZP_TABLES", dir.path().string() + "/");
    SpaceGroup group;
    ASSERT_EQ(ReadSpaceGroup(1, 1, group), 0);
    EXPECT_EQ(group.operationCount(), operations);
    EXPECT_EQ(group.wyckoffCount(), 1);
    // Looks at the last operation, which would be wrong or absent if reading had stopped at the
    // first starred line.
    EXPECT_FLOAT_EQ(group.operationTranslations.back()[0], 0.5f);
    // Converting the converted table again changes nothing.
    std::string again;
    ASSERT_EQ(Convert(dir, output, again).error, 0);
    EXPECT_EQ(again, output);
}

INSTANTIATE_TEST_SUITE_P(Counts, ConvertedRecord,
                         ::testing::Values(ReadBackCase{"NinetyNine", 99}, ReadBackCase{"OneHundred", 100},
                                           ReadBackCase{"OneHundredTwenty", 120}, ReadBackCase{"Capacity", 192}),
                         [](const ::testing::TestParamInfo<ReadBackCase>& info) { return std::string(info.param.name); });

// A foreign line is not an error, but it is reported with its number, its text and the count of
// lines left over. That count includes the line itself: "end of table" and the two lines of the
// second record make 3.
TEST(ConvertSymmetryTable, ReportsTheLineThatEndsTheRecords)
{
    TempDirectory dir;
    std::string output;
    const SymmetryConversion result =
        Convert(dir, InstalledSharedTables() + "spg   1 1 ! a\n1 0 0\nend of table\nspg   2 1 ! b\n1 0 0\n", output);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.records, 1);
    // The record takes two lines after the shared tables, so the line that stops the conversion is
    // the third.
    EXPECT_EQ(result.stopLineNumber, static_cast<int>(SplitLines(InstalledSharedTables()).size()) + 3);
    EXPECT_EQ(result.stopLine, "end of table");
    EXPECT_EQ(result.linesNotConverted, 3);
}

// ---- failures in the shared tables: each part has its code ----

struct TableFault {
    const char* name;
    int line;  // 1-based line of the installed table replaced
    std::string replacement;
    // Each section has its own code, so the code alone tells which part could not be read.
    int error;
};

class SharedTableFault : public ::testing::TestWithParam<TableFault> {};

TEST_P(SharedTableFault, EndsWithThePartsCode)
{
    const TableFault& f = GetParam();
    auto lines = SplitLines(InstalledSharedTables());
    // f.line counts from 1 and the vector from 0. Only this line changes, so the lines before it
    // must convert cleanly.
    lines[f.line - 1] = f.replacement;
    std::string input;
    for (const auto& l : lines) input += l + "\n";
    TempDirectory dir;
    std::string output;
    const SymmetryConversion result = Convert(dir, input, output);
    EXPECT_EQ(result.error, f.error) << result.problem;
    EXPECT_NE(result.problem.find("Line " + std::to_string(f.line)), std::string::npos) << result.problem;
    // What was written is the installed text up to the failing line.
    const auto written = SplitLines(output);
    // The failing line itself must not be written. The bound also keeps the index into
    // InstalledLines valid in the loop below.
    ASSERT_LE(written.size(), static_cast<std::size_t>(f.line - 1));
    for (std::size_t k = 0; k < written.size(); ++k) EXPECT_EQ(written[k], InstalledLines()[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(
    Parts, SharedTableFault,
    ::testing::Values(TableFault{"CentringCountInColumnThree", 2, "  1 ! P  primitive", kCentringFailed},
                      TableFault{"CentringCountOfFive", 2, " 5 ! P  primitive", kCentringFailed},
                      TableFault{"CentringCountNotANumber", 4, " A ! A", kCentringFailed},
                      TableFault{"CentringVectorNotNumbers", 5, "0 half 0", kCentringFailed},
                      TableFault{"FirstForm", 26, "1 0 0 0 one 0 0 0 1", kFormsFailed},
                      TableFault{"LastForm", 51, "1 0 0 0 1 0 0 0 x", kFormsFailed},
                      TableFault{"NonHexagonalRotation", 60, "1 0 0 0 1 0 0 0 ?", kRotationsFailed},
                      TableFault{"HexagonalRotation", 110, "1 0 0 0 1 0 0 0 z", kHexagonalRotationsFailed},
                      TableFault{"ReciprocalCode", 128, "1 1 1 a 0 0", kReciprocalCodesFailed},
                      TableFault{"DirectCode", 148, "1 1 1.5 0 0 0", kDirectCodesFailed},
                      TableFault{"ReciprocalRelation", 168, "1 1 1 - 0 0", kReciprocalRelationsFailed},
                      TableFault{"DirectRelation", 189, "1 1 1 1 1 one", kDirectRelationsFailed}),
    [](const ::testing::TestParamInfo<TableFault>& info) { return std::string(info.param.name); });

// Unlike an unreadable line, a premature end is not returned as a code but stops the program, so
// the conversion has to run inside CaptureStop.
TEST(ConvertSymmetryTable, AnInputEndingInsideASectionStopsTheProgram)
{
    for (const std::size_t keep : {0u, 1u, 30u, 188u}) {
        TempDirectory dir;
        std::string input;
        for (std::size_t k = 0; k < keep; ++k) input += InstalledLines()[k] + "\n";
        dir.Write("in.dat", input);
        const StopResult stop = CaptureStop(dir, [&] {
            std::string output;
            Convert(dir, input, output);
        });
        EXPECT_TRUE(stop.stopped) << keep;
        EXPECT_EQ(stop.status, 1);
        EXPECT_NE(stop.output.find("the file ends in"), std::string::npos) << stop.output;
        // The stop leaves Convert before its CloseUnit calls, so the open output has to be dropped
        // here before the next round starts.
        DiscardOpenOutputs();
    }
    // The input ends after the header with no counts, after one of two operations, and after a
    // site line whose code is still due.
    for (const std::string record : {"spg   1 1 ! a\n", "spg   1 1 ! a\n1 2 0\n1 0 0 0\n", "spg   1 1 ! a\n1 1 1\n1 0 0 0\n1 19 1 0 0 0\n"}) {
        TempDirectory dir;
        const StopResult stop = CaptureStop(dir, [&] {
            std::string output;
            Convert(dir, InstalledSharedTables() + record, output);
        });
        EXPECT_TRUE(stop.stopped) << record;
        EXPECT_EQ(stop.status, 1);
        EXPECT_NE(stop.output.find("the file ends in space group 1 setting 1"), std::string::npos) << stop.output;
        DiscardOpenOutputs();
    }
}

// ---- the program ----

const std::map<std::string, std::string> kTables{{"HVZP_TABLES", std::string(HVZP_SOURCE_DIR) + "/Tables/"}};

// The first answer is empty, which selects the table found through HVZP_TABLES; the second, "new",
// gets the ending .dat. The directory check shows that no working file is left beside the result.
TEST(SymmetryWriter, ABlankInputNameConvertsTheInstalledTable)
{
    TempDirectory dir;
    const ProgramRun run = RunBuiltProgram("SymmetryWriter", {}, "\nnew\n", dir.path(), kTables);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, " Input file >  0\n Output file > ");
    EXPECT_EQ(dir.Read("new.dat"), ReadWholeFile(kInstalledTable));
    EXPECT_EQ(DirectoryEntries(dir.path()), (std::set<std::string>{"new.dat"}));
}

// With HVZP_TABLES empty, a blank answer leads to spacegroups.dat in the working directory. The
// answer here is two blanks, which count as no name.
TEST(SymmetryWriter, WithoutTheLogicalTheWorkingDirectorysTableIsConverted)
{
    TempDirectory dir;
    dir.Write("spacegroups.dat", InstalledSharedTables() + "spg   1 1 ! P1\n1 0 0\n");
    const ProgramRun run = RunBuiltProgram("SymmetryWriter", {}, "  \nout\n", dir.path(), {{"HVZP_TABLES", ""}});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.Read("out.dat"), InstalledSharedTables() + "spg   1 1 P1         ! P1\n  1  0  0" + kCount);
}

TEST(SymmetryWriter, TheLineEndingTheRecordsIsNamed)
{
    TempDirectory dir;
    dir.Write("loose.dat", InstalledSharedTables() + "spg   1 1 ! P1\n1 0 0\nthe end\n\n");
    const ProgramRun run = RunBuiltProgram("SymmetryWriter", {}, "loose\nout\n", dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, " Input file >  0\n Output file >  Line 208 is not a record header (\"the end\"): the "
                          "conversion ends there, 2 lines not converted\n");
}

TEST(SymmetryWriter, ACodedFailureEndsWithItsCodeAndLeavesTheOutputAsItWas)
{
    TempDirectory dir;
    auto lines = SplitLines(InstalledSharedTables());
    lines[59] = "1 0 0 0 1 0 0 0 ?";
    std::string input;
    for (const auto& l : lines) input += l + "\n";
    dir.Write("bad.dat", input);
    dir.Write("out.dat", "previous table\n");
    // The third, empty answer is the return key that the closing prompt waits for.
    const ProgramRun run = RunBuiltProgram("SymmetryWriter", {}, "bad\nout\n\n", dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string ending = " Error: 3\n Type <CR> to exit\n";
    // Keeps the subtraction in the next line from wrapping around when the output is shorter than
    // the expected ending.
    ASSERT_GE(run.output.size(), ending.size());
    EXPECT_EQ(run.output.substr(run.output.size() - ending.size()), ending) << run.output;
    EXPECT_NE(run.output.find("Line 60, rotation matrix 8"), std::string::npos) << run.output;
    EXPECT_EQ(dir.Read("out.dat"), "previous table\n");
    EXPECT_EQ(DirectoryEntries(dir.path()), (std::set<std::string>{"bad.dat", "out.dat"}));
}

struct RefusedRun {
    const char* name;
    std::string keyboard;
    // A fragment searched for anywhere in the program's output, not the whole text.
    std::string message;
};

class SymmetryWriterRefuses : public ::testing::TestWithParam<RefusedRun> {};

// Sets up the same three files for each case and then checks that the old output and the full
// table are unchanged and that no file was added or removed.
TEST_P(SymmetryWriterRefuses, WithAMessageAndNothingWritten)
{
    const RefusedRun& r = GetParam();
    TempDirectory dir;
    dir.Write("table.dat", ReadWholeFile(kInstalledTable));
    // The cut at 2000 characters has to fall inside the shared tables: the InputEndsInsideATable
    // case relies on the input running out within a section.
    dir.Write("short.dat", InstalledSharedTables().substr(0, 2000));
    dir.Write("out.dat", "previous table\n");
    const ProgramRun run = RunBuiltProgram("SymmetryWriter", {}, r.keyboard, dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(r.message), std::string::npos) << run.output;
    EXPECT_EQ(dir.Read("table.dat"), ReadWholeFile(kInstalledTable));
    EXPECT_EQ(dir.Read("out.dat"), "previous table\n");
    EXPECT_EQ(DirectoryEntries(dir.path()), (std::set<std::string>{"table.dat", "short.dat", "out.dat"}));
}

// "table" and "table.dat" name the same file once the ending is added, so the output is recognised
// as the input although the answers differ. A missing input shows 2 after the prompt, where a
// successful open shows 0.
INSTANTIATE_TEST_SUITE_P(
    Runs, SymmetryWriterRefuses,
    ::testing::Values(RefusedRun{"MissingInput", "nothere\nout\n", " Input file >  2\n Cannot open input file nothere.dat"},
                      RefusedRun{"OutputNamesTheInput", "table\ntable.dat\n", "is an input of this run: it is not replaced"},
                      RefusedRun{"NoOutputName", "table\n\n", "No name was given for the output file"},
                      RefusedRun{"InputEndsInsideATable", "short\nout\n", "the file ends in"},
                      RefusedRun{"NoAnswers", "", "No answer to \"Input file >\""}),
    [](const ::testing::TestParamInfo<RefusedRun>& info) { return std::string(info.param.name); });

TEST(SymmetryWriter, AnOutputThatCannotBeWrittenEndsTheRun)
{
    TempDirectory dir;
    // On Linux /dev/full can be opened, but writing to it fails as on a full disk, so the error
    // comes up while writing and not at opening.
    fs::create_symlink("/dev/full", dir / "full.dat");
    const ProgramRun run = RunBuiltProgram("SymmetryWriter", {}, "\nfull\n", dir.path(), kTables);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Error writing file full.dat"), std::string::npos) << run.output;
    // The link must survive: it is neither removed nor replaced by a regular file when writing
    // fails.
    EXPECT_TRUE(fs::is_symlink(dir / "full.dat"));
}

}  // namespace
