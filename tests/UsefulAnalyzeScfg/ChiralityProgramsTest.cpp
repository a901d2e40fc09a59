// VectorChirality and ScalarChirality run as a user runs them: an equilateral triangle and a
// triangle of x, y and z spins among atoms of another type, read back from the pseudo-atom
// .cfg and pseudo-spin .scfg files; series of several configurations; bad answers and files.
#include "config/ConfigurationSeries.h"
#include "../UsefulAnalyzeCfg/CountsFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Reads one output file into memory for the checks. The same reader serves .cfg and .scfg files,
// so for a spin file the components come back in coordinates, three per spin.
AtomicConfiguration ReadBack(const TempDirectory& dir, const std::string& name)
{
    AtomicConfiguration c;
    const int unit = FreeUnit();
    // EXPECT rather than ASSERT, because ASSERT macros need a function returning void; a failed
    // open is reported and the read below still runs.
    EXPECT_EQ(OpenRead(unit, (dir / name).string(), ""), 0) << name;
    ReadAtomicMember(unit, c, 100000, 10);
    CloseUnit(unit);
    return c;
}

// Type 1: two atoms far off; type 2: the triangle (0, 0, 0), (2, 0, 0), (1, sqrt 3, 0) in a
// cube of half edge 5.
TestAtoms TriangleAtoms()
{
    // With the height sqrt 3 each side is 2: the third atom is sqrt(1 + 3) = 2 from both others.
    // That lies inside the r range 1 to 2.5 given by Start.
    const float h = std::sqrt(3.0f);
    return Placed({2, 3}, {{-4, -4, -4}, {4, -4, -4}, {0, 0, 0}, {2, 0, 0}, {1, h, 0}});
}

// Spin type 1: the three spins at 120 degrees, then spins of another type.
TestAtoms TriangleSpins(float half = 5.0f)
{
    // Sine of 120 degrees, so the spins have unit length: 0.25 + 0.75 = 1.
    const float h = std::sqrt(3.0f) / 2;
    TestAtoms t;
    t.box = CubicBox(half);
    // The first count must cover the three atoms of type 2 in TriangleAtoms, since the spins of
    // the chosen magnetic type are matched to the atoms of the chosen atomic type.
    t.atomsOfType = {3, 2};
    t.xyz = {1, 0, 0, -0.5f, h, 0, -0.5f, -h, 0, 0, 0, 1, 0, 0, 1};
    return t;
}

// Answers up to the sets: r range, types, renormalisation, reference.
std::string Start(const std::string& rest = "F\n0 0 0\n") { return "1 2.5\n2 1\n" + rest; }

TEST(ChiralityPrograms, VectorChiralityOfATriangle)
{
    TempDirectory dir;
    WriteTestAtoms(dir, "tri.cfg", TriangleAtoms(), "three atoms");
    // The spin box has half edge 6 against 5 for the atoms, so that the checks below can tell
    // which box each output file took.
    WriteTestAtoms(dir, "tri.scfg", TriangleSpins(6.0f), "three spins");
    // After Start come one set, one configuration, the atom file, the spin file and the output
    // name.
    const ProgramRun run = RunBuiltProgram("VectorChirality", {}, Start() + "1\n1\ntri\ntri\nout\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" Processing tri.scfg\n No. of triangles:      1\n"), std::string::npos) << run.output;

    const AtomicConfiguration atoms = ReadBack(dir, "out.cfg");
    EXPECT_EQ(atoms.title.substr(0, 11), "three atoms");
    EXPECT_EQ(atoms.movesGenerated + atoms.movesTried + atoms.movesAccepted + atoms.configurationsSaved, 0);
    ASSERT_EQ(atoms.typeCount, 1);
    ASSERT_EQ(atoms.atomCount, 1);
    EXPECT_EQ(atoms.atomsOfType[0], 1);
    EXPECT_EQ(atoms.box, CubicBox(5.0f));
    // The pseudo-atom sits at the centroid (1, sqrt 3 / 3, 0), divided by the half edge 5: 0.2 and
    // sqrt 3 / 15 = 0.115.
    EXPECT_NEAR(atoms.coordinates[0], 0.2, 1e-6);
    EXPECT_NEAR(atoms.coordinates[1], std::sqrt(3.0) / 15, 1e-6);
    EXPECT_NEAR(atoms.coordinates[2], 0, 1e-6);

    const AtomicConfiguration spins = ReadBack(dir, "out.scfg");
    EXPECT_EQ(spins.title.substr(0, 11), "three atoms");
    ASSERT_EQ(spins.atomCount, 1);
    EXPECT_EQ(spins.box, CubicBox(6.0f));  // the spin file's box
    EXPECT_NEAR(spins.coordinates[0], 0, 1e-6);
    EXPECT_NEAR(spins.coordinates[1], 0, 1e-6);
    // Taken round the triangle, each of the three cross products of neighbouring spins is sqrt 3 /
    // 2 along z, 2.598 in sum. The expected 1 therefore means a scaling by 2 / (3 sqrt 3), which
    // gives the 120 degree arrangement unit length.
    EXPECT_NEAR(spins.coordinates[2], 1, 2e-6);
    // The full listing also shows that no stray file is left beside the two outputs.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"out.cfg", "out.scfg", "tri.cfg", "tri.scfg"}));
}

// One run of ScalarChirality: the two answers passed to Start, the nine spin components in atom
// order, and the z component expected in the output.
struct ScalarRow {
    const char* name;
    std::string renormaliseAndReference;
    std::vector<float> spins;  // of the three magnetic atoms
    float z;
};

class ScalarChiralityRuns : public testing::TestWithParam<ScalarRow> {};

// The triangle i = (0, 0, 0), j = (2, 0, 0), k = (1, sqrt 3, 0): D = (2, 0, 0), E = (-1,
// sqrt 3, 0). Reference (0, 0, 1) in a cube of half edge 5: R = (0, 0, 5), w = (2 - sqrt 3)
// 5 > 0; (0, 0, -1): w < 0; (1, 0, 0): w = (0 - 0) 5 = 0, sign +1.
TEST_P(ScalarChiralityRuns, PseudoSpin)
{
    const ScalarRow& row = GetParam();
    TempDirectory dir;
    WriteTestAtoms(dir, "tri.cfg", TriangleAtoms());
    TestAtoms spins = TriangleSpins();
    // Overwrites the first nine components only; the two spins of the other type keep their
    // values, so the file still matches its counts.
    std::copy(row.spins.begin(), row.spins.end(), spins.xyz.begin());
    WriteTestAtoms(dir, "tri.scfg", spins);
    const ProgramRun run =
        RunBuiltProgram("ScalarChirality", {}, Start(row.renormaliseAndReference) + "1\n1\ntri\ntri\nout\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const AtomicConfiguration s = ReadBack(dir, "out.scfg");
    ASSERT_EQ(s.atomCount, 1);
    // The scalar result is stored along z alone, hence the exact zeros in x and y.
    EXPECT_EQ(s.coordinates[0], 0);
    EXPECT_EQ(s.coordinates[1], 0);
    EXPECT_NEAR(s.coordinates[2], row.z, 1e-6);
}

const std::vector<float> kAxes{1, 0, 0, 0, 1, 0, 0, 0, 1};
const std::vector<float> kAxesMinusZ{1, 0, 0, 0, 1, 0, 0, 0, -1};
// Lengths 2, 1 and 1.5: the triple product is 2 * 1 * 1.5 = 3 as given, and 1 once each spin is
// scaled to unit length.
const std::vector<float> kLongAxes{2, 0, 0, 0, 1, 0, 0, 0, 1.5f};

// The expected z is the triple product of the spins times the sign of w. A zero reference makes w
// 0 and so keeps the sign. With the reference along -z, the product -1 of kAxesMinusZ turns into
// +1; along x, w is 0 and it stays -1.
INSTANTIATE_TEST_SUITE_P(
    Triangle, ScalarChiralityRuns,
    testing::Values(ScalarRow{"AxesGivePlusOne", "F\n0 0 0\n", kAxes, 1},
                    ScalarRow{"MinusZGivesMinusOne", "F\n0 0 0\n", kAxesMinusZ, -1},
                    ScalarRow{"LongSpinsKept", "F\n0 0 0\n", kLongAxes, 3},
                    ScalarRow{"LongSpinsRenormalised", "T\n0 0 0\n", kLongAxes, 1},
                    ScalarRow{"ReferenceAlongZ", "T\n0 0 1\n", kLongAxes, 1},
                    ScalarRow{"ReferenceAlongMinusZ", "T\n0 0 -1\n", kLongAxes, -1},
                    ScalarRow{"ReferenceAlongMinusZTurnsMinusOne", "F\n0 0 -1\n", kAxesMinusZ, 1},
                    ScalarRow{"ReferenceAlongXGivesPlus", "F\n1 0 0\n", kAxesMinusZ, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChiralityPrograms, SeriesNamesAndAShortSeries)
{
    TempDirectory dir;
    // Only two members are written although the answers below ask for three, which makes the first
    // set end early.
    for (int k = 1; k <= 2; ++k) {
        WriteTestAtoms(dir, "tri.cfg" + std::to_string(k), TriangleAtoms());
        WriteTestAtoms(dir, "tri.scfg" + std::to_string(k), TriangleSpins());
    }
    // Set 1: three configurations of which the third is missing (the set ends there); set 2:
    // one configuration.
    WriteTestAtoms(dir, "one.cfg", TriangleAtoms());
    WriteTestAtoms(dir, "one.scfg", TriangleSpins());
    // The output name is given as ser.cfg, yet the files expected are ser.cfg1 and ser.scfg1: the
    // typed extension is replaced for each kind of file, and the member number follows it. The
    // second set has one configuration, so its names carry no number.
    const ProgramRun run =
        RunBuiltProgram("VectorChirality", {}, Start() + "2\n3\ntri\ntri\nser.cfg\n1\none\none\nsingle\n", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" Processing tri.scfg2\n No. of triangles:      1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" Processing one.scfg\n No. of triangles:      1\n"), std::string::npos) << run.output;
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"one.cfg", "one.scfg", "ser.cfg1", "ser.cfg2", "ser.scfg1",
                                                      "ser.scfg2", "single.cfg", "single.scfg", "tri.cfg1",
                                                      "tri.cfg2", "tri.scfg1", "tri.scfg2"}));
    EXPECT_EQ(ReadBack(dir, "ser.scfg2").atomCount, 1);

    // No triangle (rmax below the sides): both files are still written, with no atoms.
    const ProgramRun none = RunBuiltProgram("VectorChirality", {}, "1 1.5\n2 1\nF\n0 0 0\n1\n1\none\none\nempty\n", dir.path());
    ASSERT_EQ(none.status, 0) << none.output;
    EXPECT_NE(none.output.find(" No. of triangles:      0\n"), std::string::npos) << none.output;
    for (const char* name : {"empty.cfg", "empty.scfg"}) {
        const AtomicConfiguration c = ReadBack(dir, name);
        // An empty result still declares its one type, with a count of zero, so the file can be
        // read back like the others.
        EXPECT_EQ(c.typeCount, 1) << name;
        EXPECT_EQ(c.atomCount, 0) << name;
    }
}

// Answers that must stop the program, with a part of the message it prints. The rows that set
// fewSpins also change the spin file.
struct BadRow {
    const char* name;
    std::string answers;
    std::string message;
    bool fewSpins = false;
};

class ChiralityBadInput : public testing::TestWithParam<BadRow> {};

TEST_P(ChiralityBadInput, MessageStatusAndNoOutput)
{
    const BadRow& row = GetParam();
    TempDirectory dir;
    WriteTestAtoms(dir, "tri.cfg", TriangleAtoms());
    TestAtoms spins = TriangleSpins();
    // The total stays at five spins, so the file itself remains consistent; only type 1 falls to
    // two spins, one short of the three atoms.
    if (row.fewSpins) spins.atomsOfType = {2, 3};
    WriteTestAtoms(dir, "tri.scfg", spins);
    const ProgramRun run = RunBuiltProgram("ScalarChirality", {}, row.answers, dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
    // Just the two inputs may remain: a failed run must not leave one output of the pair behind.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"tri.cfg", "tri.scfg"}));
}

// Rows whose answers end early fail at the question itself. A type number beyond the file can be
// judged only against a configuration that has been read, so those rows answer everything.
INSTANTIATE_TEST_SUITE_P(
    Answers, ChiralityBadInput,
    testing::Values(
        BadRow{"AtomTypeBeyondTheFile", "1 2.5\n3 1\nF\n0 0 0\n1\n1\ntri\ntri\nout\n",
               "Atomic type 3 is not a type of tri.cfg (it has 2)"},
        BadRow{"MagneticTypeBeyondTheFile", "1 2.5\n2 3\nF\n0 0 0\n1\n1\ntri\ntri\nout\n",
               "Magnetic type 3 is not a type of tri.scfg (it has 2)"},
        BadRow{"TypeZero", "1 2.5\n0 1\n", "Atomic and magnetic types count from 1"},
        BadRow{"FewerSpinsThanAtoms", Start() + "1\n1\ntri\ntri\nout\n",
               "Magnetic type 1 of tri.scfg has 2 spins, fewer than the 3 atoms of type 2 of tri.cfg", true},
        BadRow{"NoRange", "1 0\n", "The r values of a triangle must be finite"},
        BadRow{"MissingConfiguration", Start() + "1\n1\nnone\ntri\nout\n", "Error reading configurations"},
        BadRow{"MissingSpins", Start() + "1\n1\ntri\nnone\nout\n", "Error reading configurations"},
        BadRow{"OutputInAMissingFolder", Start() + "1\n1\ntri\ntri\nnofolder/out\n", "nofolder/out.cfg"},
        BadRow{"OutputOverTheInput", Start() + "1\n1\ntri\ntri\ntri\n", "Cannot open output file tri.cfg"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
