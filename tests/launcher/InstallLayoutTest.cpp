// The installed layout: cmake --install puts the launcher at the top and each program in
// its group's folder, which the launcher's start-up puts on PATH.
#include "../support/TestSupport.h"
#include "InstalledBuild.h"
#include "LauncherTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Runs checks on a real installed prefix, from single paths up to programs started through the
// installed launcher. The static prefix and status of the base class are set once per suite, so
// each parameterised suite works on its own fresh install while the tests within a suite share
// one. Tests first assert that the install succeeded, then compare the prefix with the source
// tree, with the programs named in its CMakeLists.txt files, or with the output of the build's own
// programs. Tests that run the launcher feed it a prepared input file in a temporary working
// directory and read back the files it leaves there.
class InstalledLayout : public InstalledBuild {};

struct Placed {
    std::string name;
    std::string path;
    bool directory;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. The Placed cases are instantiated without a name generator and are numbered, which makes
// this printed name the way to tell which one failed.
void PrintTo(const Placed& p, std::ostream* out) { *out << p.name; }

class InstalledFiles : public InstalledLayout, public testing::WithParamInterface<Placed> {};

TEST_P(InstalledFiles, AreWhereTheLauncherLooks)
{
    ASSERT_EQ(status, 0) << ReadWholeFile(prefix->path() / "install.log");
    const fs::path path = prefix->path() / GetParam().path;
    if (GetParam().directory) {
        EXPECT_TRUE(fs::is_directory(path)) << path;
    } else {
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
        // Existing is not enough for a program: without the owner's execute bit the launcher could
        // not start it.
        EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layout, InstalledFiles,
    testing::Values(Placed{"Launcher", "Switchboard", false},
                    Placed{"AnalyzeCfgProgram", "UsefulAnalyzeCfg/PairStats", false},
                    Placed{"AnalyzeScfgProgram", "UsefulAnalyzeScfg/SpinPairs", false},
                    Placed{"CfgProgram", "UsefulCfg/Supercell", false},
                    Placed{"DataProgram", "UsefulData/SymmetryWriter", false},
                    Placed{"PlotProgram", "UsefulPlot/CurveViewer", false},
                    Placed{"ReductionProgram", "Correct/RawGather", false},
                    Placed{"ModellingFolder", "Kzq", true}, Placed{"UserPrograms", "UserPrograms", true},
                    Placed{"Tables", "Tables", true}, Placed{"Templates", "Templates", true},
                    Placed{"Calibration", "Calibration", true}, Placed{"Documentation", "Documentation", true},
                    Placed{"FirstDiffractometer", "Calibration/VEXA", true},
                    Placed{"SecondDiffractometer", "Calibration/T3X5", true}));

TEST_F(InstalledLayout, TablesAreInstalledAndTheEmptyFoldersAreEmpty)
{
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ReadWholeFile(prefix->path() / "Tables/nxsection.dat"),
              ReadWholeFile(fs::path(HVZP_SOURCE_DIR) / "Tables/nxsection.dat"));
    EXPECT_TRUE(fs::is_empty(prefix->path() / "Kzq"));
    EXPECT_TRUE(fs::is_empty(prefix->path() / "UserPrograms"));
    // Test-only programs stay out.
    EXPECT_FALSE(fs::exists(prefix->path() / "UsefulAnalyzeCfg/PairCount"));
    // CellScope is required in the prefix only if this build produced it, so a build without it
    // passes as well.
    if (fs::exists(fs::path(HVZP_BIN_DIR) / "CellScope")) {
        EXPECT_TRUE(fs::is_regular_file(prefix->path() / "UsefulPlot/CellScope"));
    }
}

// Every program a group folder's CMakeLists.txt builds lands in the folder the launcher puts on
// PATH for that group, and a group folder holds nothing else that could be started.
struct Group {
    std::string name;
    std::string destination;               // under the prefix; "." is the top
    std::vector<std::string> sourceFolders;  // whose programs it receives
};
void PrintTo(const Group& g, std::ostream* out) { *out << g.name; }

// Finds program names by matching text, without running CMake. A call starting
// "hvzp_add_program(PairStats" gives "PairStats". The name must follow the parenthesis directly
// and consist of letters, digits and underscores, so a name given as a variable, such as
// "${name}", is not picked up.
std::vector<std::string> ProgramsBuiltIn(const std::string& folder)
{
    const std::string text = ReadWholeFile(fs::path(HVZP_SOURCE_DIR) / folder / "CMakeLists.txt");
    static const std::regex program(R"((?:hvzp_add_program|add_executable)\((\w+))");
    std::vector<std::string> names;
    // The iterator refers into `text`, which therefore has to be a named string that outlives the
    // loop.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), program); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    return names;
}

class InstalledGroups : public InstalledLayout, public testing::WithParamInterface<Group> {};

// Compares in both directions: a program that was built but not installed fails, and so does an
// installed executable that no listed source folder names.
TEST_P(InstalledGroups, HoldExactlyTheProgramsOfTheirFolders)
{
    ASSERT_EQ(status, 0) << ReadWholeFile(prefix->path() / "install.log");
    std::set<std::string> expected;
    for (const std::string& folder : GetParam().sourceFolders) {
        const std::vector<std::string> names = ProgramsBuiltIn(folder);
        // Without this, a folder where no name was matched would add nothing to the expected set,
        // and an equally empty destination would pass.
        EXPECT_FALSE(names.empty()) << folder << "/CMakeLists.txt builds no program";
        expected.insert(names.begin(), names.end());
    }
    std::set<std::string> installed;
    // The iterator does not descend, so for "." only the top level is looked at and the group
    // folders below it are skipped as directories. The install.log written there has no execute
    // bit and drops out at the permission test.
    for (const auto& entry : fs::directory_iterator(prefix->path() / GetParam().destination)) {
        if (!entry.is_regular_file()) continue;
        if ((entry.status().permissions() & fs::perms::owner_exec) == fs::perms::none) continue;
        installed.insert(entry.path().filename().string());
    }
    EXPECT_EQ(installed, expected);
}

// A destination may collect from several source folders: UsefulPlot must hold the union of the
// programs of UsefulPlot and viewer.
INSTANTIATE_TEST_SUITE_P(
    Layout, InstalledGroups,
    testing::Values(Group{"Top", ".", {"launcher"}},
                    Group{"AnalyzeCfg", "UsefulAnalyzeCfg", {"UsefulAnalyzeCfg"}},
                    Group{"AnalyzeScfg", "UsefulAnalyzeScfg", {"UsefulAnalyzeScfg"}},
                    Group{"Cfg", "UsefulCfg", {"UsefulCfg"}}, Group{"Data", "UsefulData", {"UsefulData"}},
                    Group{"PlotAndViewer", "UsefulPlot", {"UsefulPlot", "viewer"}},
                    Group{"Reduction", "Correct", {"reduction"}}),
    [](const testing::TestParamInfo<Group>& info) { return info.param.name; });

// The data files are copies of the source tree's.
struct Copied {
    std::string name;
    std::string installed;
    std::string source;
};
void PrintTo(const Copied& c, std::ostream* out) { *out << c.name; }

class InstalledCopies : public InstalledLayout, public testing::WithParamInterface<Copied> {};

TEST_P(InstalledCopies, MatchTheSourceTree)
{
    ASSERT_EQ(status, 0) << ReadWholeFile(prefix->path() / "install.log");
    const fs::path installed = prefix->path() / GetParam().installed;
    // Asserted before the contents are read, so a missing copy is reported by its path and not as
    // a difference in text.
    ASSERT_TRUE(fs::is_regular_file(installed)) << installed;
    const std::string source = ReadWholeFile(fs::path(HVZP_SOURCE_DIR) / GetParam().source);
    // Guards the comparison below, which two empty strings would satisfy.
    EXPECT_FALSE(source.empty());
    EXPECT_EQ(ReadWholeFile(installed), source);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, InstalledCopies,
    testing::Values(Copied{"NeutronLengths", "Tables/nxsection.dat", "Tables/nxsection.dat"},
                    Copied{"XrayFactors", "Tables/xxsection.dat", "Tables/xxsection.dat"},
                    Copied{"MagneticFactors", "Tables/mxsection.dat", "Tables/mxsection.dat"},
                    Copied{"SpaceGroups", "Tables/spacegroups.dat", "Tables/spacegroups.dat"},
                    Copied{"Guide", "Documentation/README.md", "README.md"}),
    [](const testing::TestParamInfo<Copied>& info) { return info.param.name; });

TEST_F(InstalledLayout, TheInstalledLauncherFindsItsProgramsByName)
{
    ASSERT_EQ(status, 0);
    TempDirectory start;
    // The loop is one shell line typed at the prompt, and EXIT then ends the launcher. where.txt
    // is written relative to the working directory, which is `start`.
    start.Write("input.txt", "\nfor p in SymmetryWriter PairStats RawGather; do command -v $p; done > where.txt\nEXIT\n");
    // The paths are in single quotes so that blanks in them do not split the command. The cd comes
    // first because input.txt and output.txt are named relative to `start`.
    const std::string command = "cd '" + start.path().string() +
                                "' && " + LauncherStart(60, "/tmp") + " '" +
                                (prefix->path() / "Switchboard").string() + "' < input.txt > output.txt 2>&1";
    const int run = std::system(command.c_str());
    // std::system returns a wait status, so WIFEXITED has to hold before WEXITSTATUS means
    // anything; a launcher ended by a signal fails here.
    ASSERT_TRUE(WIFEXITED(run) && WEXITSTATUS(run) == 0) << start.Read("output.txt");
    // The expected paths are spelled with symbolic links resolved, so the test also holds where
    // the temporary directory is reached through a link.
    const std::string top = fs::canonical(prefix->path()).string();
    // `command -v` prints nothing for a name it cannot find, so a group folder missing from PATH
    // shows up as a missing line. The order is that of the loop in input.txt.
    EXPECT_EQ(start.Read("where.txt"), top + "/UsefulData/SymmetryWriter\n" + top + "/UsefulAnalyzeCfg/PairStats\n" +
                                           top + "/Correct/RawGather\n");
    EXPECT_TRUE(fs::is_regular_file(prefix->path() / "Kzq/KZQ_logicals.ini"));
}

// A line typed at the installed launcher's prompt starts an installed program by name; the
// launcher's standard names lead it to the installed tables (the working directory has none).
struct InstalledRun {
    std::string name;
    std::vector<std::string> inputs;  // files of the source tree copied into the working directory
    std::string answers;              // answers.txt
    std::string line;                 // typed at the prompt
    std::string output;               // the file the program writes
    // What the output must hold: a file of the source tree, or (when empty) what the build's
    // own program writes from the same inputs with the source tree's tables named outright.
    std::string expectedSource;
    std::string builtProgram;
    std::vector<std::string> builtArguments;
};
void PrintTo(const InstalledRun& r, std::ostream* out) { *out << r.name; }

class ProgramsStartedFromThePrefix : public InstalledLayout, public testing::WithParamInterface<InstalledRun> {};

TEST_P(ProgramsStartedFromThePrefix, ReadTheInstalledTables)
{
    ASSERT_EQ(status, 0) << ReadWholeFile(prefix->path() / "install.log");
    const InstalledRun& run = GetParam();
    TempDirectory start;
    TempDirectory reference;
    // Both directories get the same inputs under their bare file names: Examples/nacl.cfg1 becomes
    // nacl.cfg1. Two inputs with the same file name would overwrite each other.
    for (const std::string& input : run.inputs) {
        const std::string text = ReadWholeFile(fs::path(HVZP_SOURCE_DIR) / input);
        start.Write(fs::path(input).filename().string(), text);
        reference.Write(fs::path(input).filename().string(), text);
    }
    start.Write("answers.txt", run.answers);
    // The launcher's own exit status does not tell how the program ended, so the shell line saves
    // it: a successful run leaves "0" and a newline in status.txt.
    start.Write("input.txt", "\n" + run.line + " > run.log 2>&1; echo $? > status.txt\nEXIT\n");
    const std::string command = "cd '" + start.path().string() +
                                "' && " + LauncherStart(120, "/tmp") + " '" + (prefix->path() / "Switchboard").string() +
                                "' < input.txt > output.txt 2>&1";
    const int launcher = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(launcher) && WEXITSTATUS(launcher) == 0) << start.Read("output.txt");
    // If status.txt is missing, the typed line was never carried out, and the launcher's output is
    // the place to look.
    ASSERT_TRUE(start.Exists("status.txt")) << start.Read("output.txt");
    EXPECT_EQ(start.Read("status.txt"), "0\n") << start.Read("run.log");
    ASSERT_TRUE(start.Exists(run.output)) << start.Read("run.log");

    std::string expected;
    if (!run.expectedSource.empty()) {
        expected = ReadWholeFile(fs::path(HVZP_SOURCE_DIR) / run.expectedSource);
    } else {
        // The reference run gets its table names explicitly, while the launcher's run has to
        // derive them from its install location. Equal output therefore shows that the installed
        // tables were found and used.
        const std::string tables = std::string(HVZP_SOURCE_DIR) + "/Tables/";
        const ProgramRun built =
            RunBuiltProgram(run.builtProgram, run.builtArguments, run.answers, reference.path(),
                            {{"NXSECTION", tables + "nxsection.dat"}, {"XXSECTION", tables + "xxsection.dat"},
                             {"MXSECTION", tables + "mxsection.dat"}, {"HVZP_TABLES", tables}});
        ASSERT_EQ(built.status, 0) << built.output;
        expected = reference.Read(run.output);
    }
    // An output that is empty in both runs would otherwise count as a match.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(start.Read(run.output), expected);
}

// The first case answers the output name with "copy", which gives copy.dat, and is checked against
// a source file. The second leaves expectedSource empty, so PairStats is run from the build with
// the same argument and nacl_pairs.grs is compared.
INSTANTIATE_TEST_SUITE_P(
    Layout, ProgramsStartedFromThePrefix,
    testing::Values(
        // A blank input name takes HVZP_TABLES' spacegroups.dat, which comes back unchanged.
        InstalledRun{"SymmetryWriterRewritesTheInstalledSpaceGroups", {}, "\ncopy\n", "SymmetryWriter < answers.txt",
                     "copy.dat", "Tables/spacegroups.dat", "", {}},
        // The scattering lengths of Na and Cl come from NXSECTION's nxsection.dat.
        InstalledRun{"PairStatsWeighsWithTheInstalledScatteringLengths",
                     {"Examples/nacl.cfg1", "Examples/nacl.cfg2", "Examples/nacl.cfg3", "Examples/pairstats.par"},
                     "", "PairStats pairstats < /dev/null", "nacl_pairs.grs", "", "PairStats", {"pairstats"}}),
    [](const testing::TestParamInfo<InstalledRun>& info) { return info.param.name; });

}  // namespace
