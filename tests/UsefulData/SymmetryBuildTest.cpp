// SymmetryBuild and its pieces: triplets parsed, positions found and written; every site of
// the installed table rebuilt from its record's operations and first position; multiplicities
// against orbit sizes counted with python3-gemmi's operations; whole runs and their refusals.
#include "UsefulData/SymmetryRecord.h"
#include "UsefulData/SymmetryTable.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include "InstalledTable.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The trailing slash is needed, because the table's file name is appended directly to this text.
const std::string kTablesDirectory = std::string(HVZP_SOURCE_DIR) + "/Tables/";
// The environment given to the programs that are run as separate processes. It copies
// kTablesDirectory and so must stay below it: objects at namespace scope in one file are
// initialised in the order they are written.
const std::map<std::string, std::string> kTables{{"HVZP_TABLES", kTablesDirectory}};

// Reads the shared data for one centring type from the installed table. The variable is set for
// this scope only, and the console is captured so that the notice can be compared. The checks are
// EXPECTs because an ASSERT cannot be used in a function that returns a value; after a failure the
// caller still gets a base, perhaps an unfilled one.
SymmetryBase InstalledBase(int centringType)
{
    ScopedEnvironment tables("HVZP_TABLES", kTablesDirectory);
    ConsoleCapture console;
    SymmetryBase base;
    EXPECT_EQ(ReadSymmetryBase(centringType, base), 0);
    EXPECT_EQ(console.Screen(), " Reading symmetry data from " + kTablesDirectory + "spacegroups.dat\n");
    return base;
}

// ---- the triplet ----

struct TripletCase {
    // Row i of coefficients belongs to component i of the triplet, its columns to x, y and z. The
    // component -x+y+1/2 thus gives the row -1 1 0 and the constant 0.5.
    const char* name;
    const char* answer;
    std::array<std::array<int, 3>, 3> coefficients;
    std::array<float, 3> constant;
};

class Triplet : public ::testing::TestWithParam<TripletCase> {};

TEST_P(Triplet, GivesTheFormAndConstants)
{
    const TripletCase& c = GetParam();
    SiteForm form;
    std::string problem;
    ASSERT_TRUE(ParseSiteTriplet(c.answer, form, problem)) << problem;
    EXPECT_EQ(form.coefficients, c.coefficients);
    // Compared without tolerance, so 1/3 has to come out as the very float that 1.0f / 3.0f gives.
    EXPECT_EQ(form.constant, c.constant);
}

// The last row fixes what a missing comma does: the components present are the last ones, so (x)
// puts x into the third row and leaves the first two zero. Text after the closing parenthesis is
// ignored, and the parentheses themselves may be left out.
INSTANTIATE_TEST_SUITE_P(
    Answers, Triplet,
    ::testing::Values(
        TripletCase{"General", "(x,y,z)", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
        TripletCase{"ConstantsAsFractionsAndDecimals", "(x,1/4,0)", {{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0, 0.25f, 0}},
        TripletCase{"SignedTranslations", "(-x,y+1/2,-z+1/2)", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0.5f, 0.5f}},
        TripletCase{"NegativeFraction", "(x-1/4,0.3,z)", {{{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}}, {-0.25f, 0.3f, 0}},
        TripletCase{"IntegerCoefficient", "(2x,x,z)", {{{2, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}},
        TripletCase{"TwoLettersAndAConstant", "(-x+y+1/2,x-y,-2z+1/3)", {{{-1, 1, 0}, {1, -1, 0}, {0, 0, -2}}},
                    {0.5f, 0, 1.0f / 3.0f}},
        TripletCase{"WithoutParentheses", "x,-y,z", {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0, 0, 0}},
        TripletCase{"BlanksAndTextAfterTheParenthesis", " ( x , y+1/2 , 3/4 )  4e", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}},
                    {0, 0.5f, 0.75f}},
        TripletCase{"MissingCommaLeavesTheFirstComponentsEmpty", "(x)", {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}}, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<TripletCase>& info) { return std::string(info.param.name); });

TEST(Triplet, TextThatIsNoNumberIsRefusedWithTheReason)
{
    // The reason quotes what was left once the letters had been taken out, then the whole
    // component. In x+x one x is taken and "+x" remains. A fraction is accepted as a constant but
    // not before a letter, and 1/0 does not count as a number.
    const std::pair<const char*, const char*> cases[] = {
        {"(a,b,c)", "\"a\" in \"a\" is not a number"},
        {"(x,1/0,0)", "\"1/0\" in \"1/0\" is not a number"},
        {"(x+x,y,z)", "\"+x\" in \"x+x\" is not a number"},
        {"(1/2x,y,z)", "\"1/2\" before x in \"1/2x\" is not an integer"},
        {"(x,y,z+h)", "\"+h\" in \"z+h\" is not a number"},
    };
    for (const auto& [answer, reason] : cases) {
        SiteForm form;
        std::string problem;
        EXPECT_FALSE(ParseSiteTriplet(answer, form, problem)) << answer;
        EXPECT_EQ(problem, reason) << answer;
    }
}

// ---- positions ----

SiteForm Parsed(const char* answer)
{
    SiteForm form;
    std::string problem;
    EXPECT_TRUE(ParseSiteTriplet(answer, form, problem)) << answer << ": " << problem;
    return form;
}

// Keeps the order of the positions, so tests that compare these texts check the order as well.
std::vector<std::string> Texts(const std::vector<EquivalentPosition>& positions)
{
    std::vector<std::string> texts;
    for (const auto& p : positions) texts.push_back(p.text);
    return texts;
}

// P21/c as pairs of rotation number and translation. Results refer to an operation by its place in
// this list, counted from 1, not by its rotation number: rotation 25 is operation 3. Reordering
// the list therefore changes the expected codes.
const std::vector<SymmetryOperation> kP21c{{1, {0, 0, 0}}, {3, {0, 0.5f, 0.5f}}, {25, {0, 0, 0}}, {27, {0, 0.5f, 0.5f}}};

TEST(EquivalentPositions, GeneralPositionOfP21c)
{
    const SymmetryBase base = InstalledBase(1);
    const auto positions = EquivalentPositions(Parsed("(x,y,z)"), kP21c, base);
    EXPECT_EQ(Texts(positions),
              (std::vector<std::string>{"(x,y,z)", "(-x,y+1/2,-z+1/2)", "(-x,-y,-z)", "(x,-y+1/2,z+1/2)"}));
    // No two operations send a general point to the same place, so each position lists exactly one
    // operation, its own.
    for (std::size_t k = 0; k < positions.size(); ++k)
        EXPECT_EQ(positions[k].operations, std::vector<int>{static_cast<int>(k) + 1});
}

TEST(EquivalentPositions, TheOriginGivesOnePositionPerTranslationModuloCentring)
{
    // C2/m: the origin is fixed by every rotation; translations (0,0,0) and (1/2,1/2,0) are one
    // C-centring apart, so only the translation (0,0,1/2) makes a second position.
    const SymmetryBase base = InstalledBase(4);
    const std::vector<SymmetryOperation> ops{
        {1, {0, 0, 0}}, {3, {0.5f, 0.5f, 0}}, {25, {0, 0, 0.5f}}, {27, {0.5f, 0.5f, 0.5f}}};
    const auto positions = EquivalentPositions(Parsed("(0,0,0)"), ops, base);
    ASSERT_EQ(positions.size(), 2u);
    // The key is built from the letters alone and leaves constants out, so a site without free
    // coordinates has three empty components.
    EXPECT_EQ(positions[0].key, "(,,)");
    EXPECT_EQ(positions[0].text, "(0,0,0)");
    // Operations 1 and 2 differ by (1/2,1/2,0), as do 3 and 4, so each pair falls together
    // although the two translations are not equal.
    EXPECT_EQ(positions[0].operations, (std::vector<int>{1, 2}));
    EXPECT_EQ(positions[1].text, "(0,0,1/2)");
    EXPECT_EQ(positions[1].operations, (std::vector<int>{3, 4}));
}

struct TranslationCase {
    const char* name;
    float translation;
    const char* text;
};

class TranslationText : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(TranslationText, ShowsTheFractionOrBlanks)
{
    const TranslationCase& c = GetParam();
    const SymmetryBase base = InstalledBase(1);
    // The same translation is applied to x and to the constant 0, so one case shows both ways of
    // writing it: with a sign after a letter, as in x+1/8, and alone, as in 1/8. The third
    // component is not moved and must stay z.
    const auto positions = EquivalentPositions(Parsed("(x,0,z)"), {{1, {c.translation, c.translation, 0}}}, base);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].text, c.text);
}

// Translations are first brought into the cell, so -0.25 shows as 3/4. Values close to 1 count as
// 0: 0.995 does and 0.989 does not, so the limit lies between them. A value without a tabulated
// fraction, such as 5/12, leaves three blanks in its place, and the plus sign after a letter
// remains.
INSTANTIATE_TEST_SUITE_P(
    Translations, TranslationText,
    ::testing::Values(TranslationCase{"Eighth", 0.125f, "(x+1/8,1/8,z)"},
                      TranslationCase{"Sixth", 1.0f / 6, "(x+1/6,1/6,z)"},
                      TranslationCase{"FiveSixths", 5.0f / 6, "(x+5/6,5/6,z)"},
                      TranslationCase{"SevenEighths", 0.875f, "(x+7/8,7/8,z)"},
                      TranslationCase{"FiveTwelfthsIsNoTabulatedFraction", 5.0f / 12, "(x+   ,   ,z)"},
                      TranslationCase{"JustBelowOneIsZero", 0.995f, "(x,0,z)"},
                      TranslationCase{"JustOutsideTheSnapIsKept", 0.989f, "(x+   ,   ,z)"},
                      TranslationCase{"WholeCellIsZero", 1.0f, "(x,0,z)"},
                      TranslationCase{"NegativeIsReducedIntoTheCell", -0.25f, "(x+3/4,3/4,z)"}),
    [](const ::testing::TestParamInfo<TranslationCase>& info) { return std::string(info.param.name); });

TEST(EquivalentPositions, KeysOfTheCoefficients)
{
    // Rotation 50 (-y,x-y,z) of the hexagonal table applied to (2x,x,z) gives (-x,x,z); to
    // (x,2x,z) it gives (-2x,-x,z); rotation 53 (y,-x+y,z) turns (x,2x,z) into (2x,x,z).
    const SymmetryBase base = InstalledBase(1);
    // The empty braces give a zero translation, and one operation gives one position, so element 0
    // is the image itself. Here -y becomes -x and x-y becomes 2x - x = x.
    EXPECT_EQ(EquivalentPositions(Parsed("(2x,x,z)"), {{50, {}}}, base)[0].key, "(-x,x,z)");
    EXPECT_EQ(EquivalentPositions(Parsed("(x,2x,z)"), {{50, {}}}, base)[0].key, "(-2x,-x,z)");
    EXPECT_EQ(EquivalentPositions(Parsed("(x,y,z)"), {{51, {}}}, base)[0].key, "(-x+y,-x,z)");
    EXPECT_EQ(EquivalentPositions(Parsed("(x,2x,z)"), {{53, {}}}, base)[0].key, "(2x,x,z)");
}

TEST(SiteLetters, RunFromTheHighestDownToA)
{
    // The first argument is the site's place in the record, counted from 1, and the second the
    // number of sites. The letter is as far past a as there are sites still to come: site 1 of 5
    // has four after it, hence e.
    EXPECT_EQ(SiteLetter(1, 5), 'e');
    EXPECT_EQ(SiteLetter(5, 5), 'a');
    EXPECT_EQ(SiteLetter(1, 26), 'z');
    // Nothing limits the result to letters: with 27 sites the first lies 26 places past a, which
    // is the character after z.
    EXPECT_EQ(SiteLetter(1, 27), '{');  // past z in the character set
}

TEST(FirstPositionForm, IsTheLastMatchingForm)
{
    const SymmetryBase base = InstalledBase(1);
    // The result is a form number counted from 1, or 0 when no form has the same coefficients, as
    // for (-x,y,z) below. Constants play no part: (x,1/4,0) is matched by its rows alone.
    EXPECT_EQ(FirstPositionForm(Parsed("(x,y,z)"), base), 1);
    EXPECT_EQ(FirstPositionForm(Parsed("(x,1/4,0)"), base), 8);  // rows (1 0 0), (0 0 0), (0 0 0)
    EXPECT_EQ(FirstPositionForm(Parsed("(0,0,0)"), base), 17);
    EXPECT_EQ(FirstPositionForm(Parsed("(x,-x,x)"), base), 26);
    EXPECT_EQ(FirstPositionForm(Parsed("(-x,y,z)"), base), 0);
}

TEST(SiteLines, LayoutOfASiteItsCodesAndComments)
{
    const SymmetryBase base = InstalledBase(1);
    const SiteForm site = Parsed("(x,1/4,0)");
    const auto positions = EquivalentPositions(site, kP21c, base);
    // The first line holds multiplicity, constraint code, form and constants, then the label and
    // the site as a comment. The closing comment lines give each position's number, its text, how
    // many operations lead to it and which. Operation 2 sends (x,1/4,0) to (-x,1/4+1/2,0+1/2), the
    // (-x,3/4,1/2) of the second one.
    EXPECT_EQ(SiteLines(site, FirstPositionForm(site, base), positions, 1, 'c'),
              (std::vector<std::string>{"  4 19  8 0.000000 0.250000 0.000000\t!   4c (x,1/4,0)", "  1  2  3  4",
                                        " !   1 (x,1/4,0)                1  1",
                                        " !   2 (-x,3/4,1/2)             1  2",
                                        " !   3 (-x,3/4,0)               1  3",
                                        " !   4 (x,1/4,1/2)              1  4"}));
}

// ---- every site of the installed table ----

TEST(InstalledTable, EverySiteIsRebuiltFromItsRecord)
{
    std::map<int, SymmetryBase> bases;
    // The bases are read once per centring type before the loop, since many sites share them.
    for (int type = 1; type <= 7; ++type) bases[type] = InstalledBase(type);
    int sites = 0;
    for (const InstalledRecord& record : InstalledRecords()) {
        std::vector<SymmetryOperation> operations;
        for (std::size_t j = 0; j < record.rotations.size(); ++j)
            operations.push_back({record.rotations[j], record.translations[j]});
        const SymmetryBase& base = bases[record.centringType];
        for (const InstalledSite& installed : record.sites) {
            ++sites;
            // Names the record's number, its setting and the site's label, so that a failure among
            // so many sites can be traced.
            const std::string where =
                std::to_string(record.number) + ":" + std::to_string(record.setting) + " " + installed.label;
            SiteForm site;
            std::string problem;
            ASSERT_TRUE(ParseSiteTriplet(installed.firstPosition, site, problem)) << where << ": " << problem;
            const auto positions = EquivalentPositions(site, operations, base);
            // The number of centring vectors is passed because the multiplicity counts the centred
            // copies too. The letter comes from the installed label, so this test does not depend
            // on SiteLetter.
            const auto lines = SiteLines(site, FirstPositionForm(site, base), positions,
                                         static_cast<int>(base.centringVectors.size()), installed.label.back());
            // Multiplicity, form and constants as the table has them (the constraint code of a
            // new site is always 19), the first position's text as typed, and the same codes.
            EXPECT_EQ(lines[0].substr(0, 3), FormatToString("(I3)", installed.multiplicity)) << where;
            // Columns 3 to 5 hold the constraint code and are skipped. The 30 columns after them
            // are the form in three and the three constants in nine each.
            EXPECT_EQ(lines[0].substr(6, 30), FormatToString("(I3)", installed.form) + installed.constantFields) << where;
            // The first position is the text after the last blank of the line, which works because
            // it contains no blank itself.
            EXPECT_EQ(lines[0].substr(lines[0].rfind(' ') + 1), installed.firstPosition) << where;
            ASSERT_EQ(positions.size() * base.centringVectors.size(), static_cast<std::size_t>(installed.multiplicity))
                << where;
            // Only the code lines are compared; the comment lines that follow them in the built
            // site are left out.
            const std::vector<std::string> codeLines(lines.begin() + 1, lines.begin() + 1 + installed.codeLines.size());
            EXPECT_EQ(codeLines, installed.codeLines) << where;
        }
    }
    // A fixed total, so that records or sites lost in reading cannot make the loop pass by
    // checking less.
    EXPECT_EQ(sites, 1990);
}

TEST(InstalledTable, MultiplicitiesAreOrbitSizesUnderAnIndependentLibrary)
{
    // orbit_sizes.txt: made by make_orbit_sizes.py beside it with python3-gemmi.
    std::ifstream fixture(std::string(HVZP_FIXTURES) + "/UsefulData/orbit_sizes.txt");
    ASSERT_TRUE(fixture);
    std::map<std::pair<int, int>, const InstalledRecord*> records;
    // The map keeps pointers to the records, so InstalledRecords() has to return a reference to a
    // container that outlives this loop; pointers into a temporary would dangle.
    for (const auto& r : InstalledRecords()) records[{r.number, r.setting}] = &r;
    std::map<int, SymmetryBase> bases;
    for (int type = 1; type <= 7; ++type) bases[type] = InstalledBase(type);
    std::string line;
    int compared = 0;
    std::set<int> centringTypes;
    while (std::getline(fixture, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        int number = 0, setting = 0, index = 0, orbit = 0;
        std::string label, text;
        in >> number >> setting >> index >> label >> text >> orbit;
        // at() throws when the fixture names a record the table does not have, so such a line
        // fails the test instead of being passed over.
        const InstalledRecord& record = *records.at({number, setting});
        std::vector<SymmetryOperation> operations;
        for (std::size_t j = 0; j < record.rotations.size(); ++j)
            operations.push_back({record.rotations[j], record.translations[j]});
        const SymmetryBase& base = bases[record.centringType];
        const auto positions = EquivalentPositions(Parsed(text.c_str()), operations, base);
        // The positions are distinct only up to centring, so their number times the number of
        // centring vectors is the size of the full orbit in the cell.
        EXPECT_EQ(static_cast<int>(positions.size() * base.centringVectors.size()), orbit) << line;
        centringTypes.insert(record.centringType);
        ++compared;
    }
    // Counts the lines compared, so that a fixture cut short does not pass.
    EXPECT_EQ(compared, 321);
    // Every centring type that the records use (B-centring is in no record).
    EXPECT_EQ(centringTypes, (std::set<int>{1, 2, 4, 5, 6, 7}));
}

// ---- the built record goes through the table writer ----

TEST(BuiltRecord, PassesThroughTheTableWriterWithTheSameNumbers)
{
    const SymmetryBase base = InstalledBase(1);
    // The header's 2 is the number of sites and must agree with the two answers in the loop below,
    // as the 4 must with the operations of kP21c.
    std::vector<std::string> record{"spg  14 1\t\t! P21/c", "  1  4  2\t! Centering code, no of symmetry operations, no of Wyckoff sites"};
    for (std::size_t j = 0; j < kP21c.size(); ++j)
        record.push_back(FormatToString("(I3,3F9.6,A,I2)", kP21c[j].rotation, kP21c[j].translation, "\t! ",
                                        static_cast<int>(j) + 1));
    for (const char* answer : {"(x,y,z)", "(1/2,0,1/2)"}) {
        const SiteForm site = Parsed(answer);
        const auto positions = EquivalentPositions(site, kP21c, base);
        // Both sites get the letter b. It stands only in the comment part of the site line, which
        // the comparison at the end cuts off.
        const auto lines = SiteLines(site, FirstPositionForm(site, base), positions, 1, 'b');
        // Drops the comment lines at the end, one for each position, and keeps the site line and
        // its codes. For (x,y,z) six lines are built and the last four left out.
        record.insert(record.end(), lines.begin(), lines.end() - static_cast<long>(positions.size()));
    }
    TempDirectory dir;
    // The record is put behind the shared tables, because the writer is given a whole table file
    // and not a lone record.
    std::string input = InstalledSharedTables();
    for (const auto& l : record) input += l + "\n";
    dir.Write("in.dat", input);
    const int in = FreeUnit();
    ASSERT_EQ(OpenRead(in, (dir / "in.dat").string(), ""), 0);
    // Asked for only after the first unit has been opened, so that the input's unit is already in
    // use.
    const int out = FreeUnit();
    ASSERT_EQ(OpenWrite(out, (dir / "out.dat").string(), ""), 0);
    const SymmetryConversion result = ConvertSymmetryTable(in, out);
    // Both units are closed before out.dat is read back, so that its text is complete on disk.
    CloseUnit(in);
    CloseUnit(out);
    EXPECT_EQ(result.error, 0) << result.problem;
    EXPECT_EQ(result.records, 1);
    const auto written = SplitLines(dir.Read("out.dat"));
    // The number of lines in the shared part, and so the index of the record's header in the
    // output. This relies on the writer keeping the number of shared lines, which the size check
    // below confirms.
    const std::size_t shared = SplitLines(InstalledSharedTables()).size();
    ASSERT_EQ(written.size(), shared + record.size());
    // The writer adds a name field to the header, made from the name in the comment, in capitals
    // and padded with blanks. As the header changes in this way, the loop below starts at the line
    // after it.
    EXPECT_EQ(written[shared], "spg  14 1 P21/C     \t! P21/c");
    for (std::size_t k = 1; k < record.size(); ++k) {
        const std::string& built = record[k];
        // Words before the exclamation mark are compared, so numbers must agree as written while
        // spacing and comments may differ.
        EXPECT_EQ(Words(written[shared + k].substr(0, written[shared + k].find('!'))),
                  Words(built.substr(0, built.find('!'))))
            << built;
    }
}

// ---- the program ----

const char* kP21cAnswers =
    "p21c ! the output\nP21/c\n14 1\n1 4 5\n1 0 0 0\n3 0 0.5 0.5\n25 0 0 0\n27 0 .5 .5\n(x,y,z)\n(1/2,0,1/2)\n"
    "(0,0,1/2)\n(1/2,0,0)\n(0,0,0)\n";

// The whole record expected from the answers above, with the sites lettered from e down to a. For
// 2d, operation 3 turns (1/2,0,1/2) into (-1/2,0,-1/2), the same point one cell away, so
// operations 1 and 3 share a position. Operations 2 and 4 share (1/2,1/2,0), and the multiplicity
// is 2.
const char* kP21cRecord =
    "spg  14 1\t\t! P21/c\n"
    "  1  4  5\t! Centering code, no of symmetry operations, no of Wyckoff sites\n"
    "  1 0.000000 0.000000 0.000000\t!  1\n"
    "  3 0.000000 0.500000 0.500000\t!  2\n"
    " 25 0.000000 0.000000 0.000000\t!  3\n"
    " 27 0.000000 0.500000 0.500000\t!  4\n"
    "  4 19  1 0.000000 0.000000 0.000000\t!   4e (x,y,z)\n"
    "  1  2  3  4\n"
    " !   1 (x,y,z)                  1  1\n"
    " !   2 (-x,y+1/2,-z+1/2)        1  2\n"
    " !   3 (-x,-y,-z)               1  3\n"
    " !   4 (x,-y+1/2,z+1/2)         1  4\n"
    "  2 19 17 0.500000 0.000000 0.500000\t!   2d (1/2,0,1/2)\n"
    "  1  2\n"
    " !   1 (1/2,0,1/2)              2  1  3\n"
    " !   2 (1/2,1/2,0)              2  2  4\n"
    "  2 19 17 0.000000 0.000000 0.500000\t!   2c (0,0,1/2)\n"
    "  1  2\n"
    " !   1 (0,0,1/2)                2  1  3\n"
    " !   2 (0,1/2,0)                2  2  4\n"
    "  2 19 17 0.500000 0.000000 0.000000\t!   2b (1/2,0,0)\n"
    "  1  2\n"
    " !   1 (1/2,0,0)                2  1  3\n"
    " !   2 (1/2,1/2,1/2)            2  2  4\n"
    "  2 19 17 0.000000 0.000000 0.000000\t!   2a (0,0,0)\n"
    "  1  2\n"
    " !   1 (0,0,0)                  2  1  3\n"
    " !   2 (0,1/2,1/2)              2  2  4\n";

TEST(SymmetryBuild, P21cFromTheKeyboard)
{
    TempDirectory dir;
    const ProgramRun run = RunBuiltProgram("SymmetryBuild", {}, kP21cAnswers, dir.path(), kTables);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.Read("p21c.dat"), kP21cRecord);
    // The prompts run together on one line because the answers are not echoed. The table is read
    // only after the centring type has been answered. The operations have a single prompt for all
    // four lines, while each of the five sites has its own.
    EXPECT_EQ(run.output, " Output file >  Space group name >  Space group no. and setting >  Centering,sym.op.,wyckoff >  "
                          "Reading symmetry data from " + kTablesDirectory + "spacegroups.dat\n"
                          " isym,displ for each sym.op. > " +
                          " Wyckoff site >  Wyckoff site >  Wyckoff site >  Wyckoff site >  Wyckoff site > ");
}

TEST(SymmetryBuild, FromAParameterFileWithTheDefaultExtension)
{
    TempDirectory dir;
    // The parameter file is an input of the run, so the answers name another output.
    std::string answers = kP21cAnswers;
    // Replaces the four characters of p21c at the start, which are the output name. The rest of
    // the answers stays the same, so the same record is expected.
    answers.replace(0, 4, "rec");
    dir.Write("p21c.dat", answers);
    // The keyboard is empty, so the answers can come only from the file; the argument p21c finds
    // p21c.dat through the default extension.
    const ProgramRun run = RunBuiltProgram("SymmetryBuild", {"p21c"}, "", dir.path(), kTables);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Reading parameters from"), std::string::npos) << run.output;
    EXPECT_EQ(dir.Read("rec.dat"), kP21cRecord);
}

TEST(SymmetryBuild, FromATemplate)
{
    TempDirectory dir;
    std::string answers = kP21cAnswers;
    // The template has the placeholder '1' where the output name stood. The third argument of the
    // run is put in its place, so the record appears in fromtemplate.dat.
    answers.replace(0, 4, "'1'");
    dir.Write("tmpl.dat", answers);
    const ProgramRun run = RunBuiltProgram("SymmetryBuild", {"tmpl", "job", "fromtemplate"}, "", dir.path(), kTables);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.Read("fromtemplate.dat"), kP21cRecord);
    // The second argument names the parameter file made from the template, and that file remains
    // after the run.
    EXPECT_TRUE(dir.Exists("job.dat"));
}

// One refused run. The entries of environment are laid over the usual ones, and message need only
// be a part of the output.
struct BuildRefusal {
    const char* name;
    std::string answers;
    std::map<std::string, std::string> environment;
    std::string message;
};

class SymmetryBuildRefuses : public ::testing::TestWithParam<BuildRefusal> {};

TEST_P(SymmetryBuildRefuses, WithAMessageAndNothingWritten)
{
    const BuildRefusal& r = GetParam();
    TempDirectory dir;
    fs::create_directory(dir / "Tables");
    // The run gets its own copy of the table, so that the case which names the table as its output
    // cannot touch the installed one.
    dir.Write("Tables/spacegroups.dat", ReadWholeFile(kInstalledTable));
    // An older record under the output's name. A refused run must leave it as it was, which shows
    // that the output is not emptied before the answers have been checked.
    dir.Write("p21c.dat", "previous record\n");
    std::map<std::string, std::string> environment{{"HVZP_TABLES", (dir / "Tables").string() + "/"}};
    // Assignment and not insert, since insert would keep the value already present and a case
    // could not point HVZP_TABLES elsewhere.
    for (const auto& [k, v] : r.environment) environment[k] = v;
    const ProgramRun run = RunBuiltProgram("SymmetryBuild", {}, r.answers, dir.path(), environment);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(r.message), std::string::npos) << run.output;
    EXPECT_EQ(dir.Read("p21c.dat"), "previous record\n");
    EXPECT_EQ(dir.Read("Tables/spacegroups.dat"), ReadWholeFile(kInstalledTable));
    // The full lists of names are compared, so a temporary file left in either directory also
    // fails the test.
    EXPECT_EQ(DirectoryEntries(dir.path()), (std::set<std::string>{"Tables", "p21c.dat"}));
    EXPECT_EQ(DirectoryEntries(dir / "Tables"), (std::set<std::string>{"spacegroups.dat"}));
}

// Changes the first occurrence only, in a copy of the text. The part to replace must be present:
// otherwise find gives npos and replace throws std::out_of_range. The parentheses in "(0,0,1/2)"
// keep it from matching inside (1/2,0,1/2).
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SymmetryBuildRefuses,
    ::testing::Values(
        BuildRefusal{"TableCannotBeOpened", kP21cAnswers, {{"HVZP_TABLES", "/nonexistent/"}},
                     "Reading symmetry data from /nonexistent/spacegroups.dat\n Cannot open the symmetry table "
                     "/nonexistent/spacegroups.dat"},
        BuildRefusal{"OutputIsTheTable", Replaced(kP21cAnswers, "p21c ! the output", "Tables/spacegroups"), {},
                     "spacegroups.dat is the symmetry table: it is not replaced"},
        BuildRefusal{"TripletNotNumbers", Replaced(kP21cAnswers, "(0,0,1/2)", "(0,0,half)"), {},
                     "Wyckoff site \"(0,0,half)\": \"half\" in \"half\" is not a number"},
        BuildRefusal{"RotationBeyondTheTable", Replaced(kP21cAnswers, "25 0 0 0", "73 0 0 0"), {},
                     "Operation 3: rotation 73 is not one of the table's (1 to 72)"},
        BuildRefusal{"CentringTypeBeyondSeven", Replaced(kP21cAnswers, "1 4 5", "8 4 5"), {},
                     "Centring type 8 is not one of the table's (1 to 7)"},
        BuildRefusal{"TooManyOperations", Replaced(kP21cAnswers, "1 4 5", "1 193 5"), {},
                     "The number of operations must be 1 to 192 (193 given)"},
        BuildRefusal{"TooManySites", Replaced(kP21cAnswers, "1 4 5", "1 4 49"), {},
                     "The number of Wyckoff sites must be 0 to 48 (49 given)"},
        BuildRefusal{"AnswersEndBeforeTheLastSite", Replaced(kP21cAnswers, "(0,0,0)\n", ""), {}, "Wyckoff site"},
        // Fields that could not hold the answer would make a record the table cannot be read back from.
        BuildRefusal{"GroupNumberBeyondItsField", Replaced(kP21cAnswers, "14 1\n", "2147483647 1\n"), {},
                     "Space group no. 2147483647 and setting 1: the record's header holds a number of at most 4 "
                     "columns and a setting of at most 2"},
        BuildRefusal{"GroupNumberJustBeyondItsField", Replaced(kP21cAnswers, "14 1\n", "10000 1\n"), {},
                     "Space group no. 10000 and setting 1"},
        BuildRefusal{"SettingBeyondItsField", Replaced(kP21cAnswers, "14 1\n", "14 100\n"), {},
                     "Space group no. 14 and setting 100"},
        BuildRefusal{"TranslationBeyondItsField", Replaced(kP21cAnswers, "3 0 0.5 0.5", "3 0 1000 0.5"), {},
                     "Operation 2: the translation 1000 is more than the record's field F9.6 can hold"},
        BuildRefusal{"SiteConstantBeyondItsField", Replaced(kP21cAnswers, "(0,0,1/2)", "(0,0,-100)"), {},
                     "Wyckoff site \"(0,0,-100)\": \"-100\" in \"-100\" is more than the site line's field F9.6 can hold"},
        BuildRefusal{"OperationNotNumbers", Replaced(kP21cAnswers, "3 0 0.5 0.5", "3 0 half 0.5"), {},
                     "isym,displ for each sym.op."}),
    [](const ::testing::TestParamInfo<BuildRefusal>& info) { return std::string(info.param.name); });

}  // namespace
