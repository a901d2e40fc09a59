// Atom index lists: what the writers put in the file and what the reader takes from it.
#include "config/AtomIndexList.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The name becomes part of the test's name, so it must be unique and hold letters, digits or
// underscores.
struct ReadRow {
    std::string name;
    std::string text;
    std::vector<int> expected;
};

class AtomIndexListRead : public testing::TestWithParam<ReadRow> {};

TEST_P(AtomIndexListRead, TakesTheFirstValueOfEachLine)
{
    TempDirectory dir;
    dir.Write("pick.lst", GetParam().text);
    // The path goes in without its extension although the file is pick.lst, so the reader has to
    // add .lst itself.
    EXPECT_EQ(ReadAtomIndexList((dir / "pick").string()), GetParam().expected);
}

// The count rules the reading: the line after it is skipped whatever it holds and may be missing
// for a count of 0. " 5 1.5 x" gives 5.
const ReadRow kReadRows[] = {
    {"Empty", " 0\n\n", {}},
    {"EmptyWithoutSecondLine", " 0\n", {}},
    {"AngleAfterTheCount", " 3 25.0\n\n 7\n 2\n 9\n", {7, 2, 9}},
    {"TextOnTheSecondLine", " 2\nAtom indices from SiteLocator\n 11\n 4\n", {11, 4}},
    {"MoreValuesOnAnIndexLine", " 2\n\n 5 1.5 x\n 6\n", {5, 6}},
    {"LinesAfterTheListIgnored", " 1\n\n 8\n 99\n", {8}},
};
INSTANTIATE_TEST_SUITE_P(Files, AtomIndexListRead, testing::ValuesIn(kReadRows),
                         [](const auto& info) { return info.param.name; });

struct BadRow {
    std::string name;
    std::string text;
    std::string message;
};

class AtomIndexListRefuses : public testing::TestWithParam<BadRow> {};

TEST_P(AtomIndexListRefuses, WithAMessageNamingTheFile)
{
    TempDirectory dir;
    dir.Write("bad.lst", GetParam().text);
    // CaptureStop catches the program's stop, so the test goes on and can check status and output.
    const StopResult stop = CaptureStop(dir, [&] { ReadAtomIndexList((dir / "bad.lst").string()); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.status, 1);
    EXPECT_NE(stop.output.find("bad.lst"), std::string::npos) << stop.output;
    EXPECT_NE(stop.output.find(GetParam().message), std::string::npos) << stop.output;
}

// Indices in the messages count from 1 after the two heading lines: "two" in the second index line
// is reported as index 2.
const BadRow kBadRows[] = {
    {"ShortList", " 3\n\n 1\n 2\n", "ends after 2 of 3"},
    {"NegativeCount", " -1\n\n", "negative"},
    {"WordForTheCount", " many\n\n", "cannot read the count"},
    {"WordForAnIndex", " 2\n\n 1\n two\n", "cannot read index 2"},
    {"EmptyFile", "", "no count line"},
};
INSTANTIATE_TEST_SUITE_P(Files, AtomIndexListRefuses, testing::ValuesIn(kBadRows),
                         [](const auto& info) { return info.param.name; });

TEST(AtomIndexListRefusesMissing, File)
{
    TempDirectory dir;
    const StopResult stop = CaptureStop(dir, [&] { ReadAtomIndexList((dir / "none").string()); });
    EXPECT_EQ(stop.status, 1);
    // The message must show the name with the extension that the caller left out.
    EXPECT_NE(stop.output.find("none.lst"), std::string::npos) << stop.output;
}

TEST(AtomIndexListWrite, CountEmptyLineIndicesAndReadsBack)
{
    TempDirectory dir;
    for (const bool withAngle : {false, true}) {
        const std::string path = (dir / (withAngle ? "angle.lst" : "plain.lst")).string();
        const int unit = FreeUnit();
        ASSERT_EQ(OpenWrite(unit, path, ""), 0);
        const std::vector<int> indices{12, 3, 4000};
        if (withAngle) WriteAtomIndexList(unit, indices, 30.0f);
        else WriteAtomIndexList(unit, indices);
        // The unit is closed before the file is read back, so that the lines are complete on disk.
        ASSERT_TRUE(CloseUnit(unit));
        const std::vector<std::string> lines = SplitLines(ReadWholeFile(path));
        // Count line, empty line and three indices make five lines, with or without the angle.
        ASSERT_EQ(lines.size(), 5u);
        ExpectSameTokens(lines[0], withAngle ? " 3 30.0" : " 3", 1e-6);
        EXPECT_EQ(lines[1], "");
        ExpectSameTokens(lines[2] + "\n" + lines[3] + "\n" + lines[4], " 12\n 3\n 4000", 0);
        EXPECT_EQ(lines[2].substr(0, 1), " ");
        // Reading back gives the same indices in both rounds, so the angle after the count does
        // not disturb the reader.
        EXPECT_EQ(ReadAtomIndexList(path), indices);
    }
}

}  // namespace
