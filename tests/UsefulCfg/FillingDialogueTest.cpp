// The programs that add and displace atoms answered on the keyboard: every question on the
// screen after one blank, in the order asked; and a parameter file made from a template.
#include "FillingFixtures.h"

namespace {

using namespace building_fixtures;
using namespace filling_fixtures;

// Runs four programs that add or displace atoms with answers typed at the keyboard, and checks
// that their questions and reports appear on the screen in the expected order. A table row gives
// the program, the answers, the texts and the output file; one shared body writes the same
// rock-salt crystal for each row, runs the program and searches its output. A separate test fills
// a parameter file from a template and command-line values and checks the displacements it leads
// to.
struct DialogueCase {
    const char* name;
    const char* program;
    const char* keyboard;
    std::vector<std::string> screen;  // in this order
    const char* output;
};

void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.name; }

class KeyboardDialogue : public testing::TestWithParam<DialogueCase> {};

TEST_P(KeyboardDialogue, AsksEveryQuestionInOrder)
{
    const DialogueCase& k = GetParam();
    TempDirectory dir;
    WriteAtomicFile(dir, "salt.cfg", CubicBox(2.0f), {32, 32}, RockSalt(4));
    const ProgramRun run = RunBuiltProgram(k.program, {}, k.keyboard, dir.path(), {{"HVZP_SEED", "5"}});
    ASSERT_EQ(run.status, 0) << run.output;
    std::size_t at = 0;
    for (const std::string& text : k.screen) {
        // The search starts behind the previous match, so the texts must come in the listed order,
        // and a text listed twice must appear twice.
        const std::size_t found = run.output.find(text, at);
        // The check has to stop the test here, because adding to npos below would wrap round to a
        // wrong starting point.
        ASSERT_NE(found, std::string::npos) << "\"" << text << "\" in\n" << run.output;
        at = found + text.size();
    }
    EXPECT_TRUE(dir.Exists(k.output));
}

// The texts begin with the blank that the screen must show. VectorAdd is asked for 2 atoms per
// target and so wants two vectors, which is why its question is listed twice. ThermalJitter reads
// one displacement for each of the two types.
const DialogueCase kDialogueCases[] = {
    {"coordination_fill", "CoordinationFill", "salt\n1 2\n1.1 6\n0.5\n2\n4\nF\nout\n",
     {"\n ADD ATOMS - SELECTION BY COORDINATION NO.\n", " Input configuration                      : ",
      " Target and coordination atom types : ", " Coordination radius and no. > ",
      " Distance away from target atom for add atoms > ", " Type of atom to place                    : ",
      " Maximum no. to place                     : ", " No. of atoms added = ", " Config. size       = ",
      " Add more atoms (T/F)                     : ", " Output file                              : "},
     "out.cfg"},
    {"random_fill", "RandomFill", "salt\n1\n3\nF\nout\n",
     {"\n ADD ATOMS RANDOMLY\n", " Configuration       : ", " Type of atom to add : ", " No. of atoms to add : ",
      " No. of atoms added : ", " Config. size       : ", " Add more atoms> (T/F) : ", " Output file           : "},
     "out.cfg"},
    {"vector_add", "VectorAdd", "salt\n1\n2\nT\n1 0 0\n0 1 0\nout\n",
     {" Input file > ", " Add to which atom type > ", " (Number of atoms)/(target atom) to add > ",
      " Randomise orientations (t/f) > ", " Vector for addition > ", " Vector for addition > ", " Output file > "},
     "out.cfg"},
    {"thermal_jitter", "ThermalJitter", "salt\n0.01 0.02\nout\n",
     {"\n GAUSSIAN\n", " Configuration file [.cfg] : ", " Mean square displacement(s) (ntypes values) : ",
      " Output file  [.cfg] : "},
     "out.cfg"},
};

INSTANTIATE_TEST_SUITE_P(Programs, KeyboardDialogue, testing::ValuesIn(kDialogueCases),
                         [](const testing::TestParamInfo<DialogueCase>& info) { return std::string(info.param.name); });

TEST(ThermalJitterTemplate, ValuesFromTheCommandLine)
{
    // '1' and '2' become the mean-square displacements given after the names: 0.09 for the
    // two atoms of type 1 (+-0.3 on each axis), 0 for type 2.
    TempDirectory dir;
    // Five atoms at the origin, so an output coordinate is itself the displacement, in units of
    // the half edge 10.
    WriteAtomicFile(dir, "still.cfg", CubicBox(10.0f), {2, 3}, std::vector<float>(15, 0.0f));
    dir.Write("template.par", "still\n'1' '2'\nshaken\n");
    const ProgramRun run = RunBuiltProgram("ThermalJitter", {"template", "answers", "0.09", "0"}, "", dir.path(),
                                           {{"HVZP_SEED", "9"}});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.Read("answers.par"), "still\n0.09 0\nshaken\n");
    const AtomicConfiguration out = ReadAtomicFile(dir, "shaken.cfg");
    ASSERT_EQ(out.atomCount, 5);
    for (int k = 0; k < 3; ++k) {
        // Two values with mean 0 and mean square 0.09 can be nothing but +0.3 and -0.3. The sign
        // depends on the random numbers, so the size is checked here and the zero sum below.
        EXPECT_NEAR(std::fabs(10.0 * out.coordinates[k]), 0.3, 1e-6) << k;
        EXPECT_NEAR(10.0 * (out.coordinates[k] + out.coordinates[3 + k]), 0.0, 1e-6) << k;
    }
    // Values 6 to 14 belong to the three atoms of type 2, which must not move at all, so the
    // comparison is exact.
    for (int m = 6; m < 15; ++m) EXPECT_EQ(out.coordinates[m], 0.0f);
}

}  // namespace
