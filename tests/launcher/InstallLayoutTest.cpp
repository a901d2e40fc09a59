// The installed layout: cmake --install puts the launcher at the top and each program in
// its group's folder, which the launcher's start-up puts on PATH.
#include "../support/TestSupport.h"
#include "LauncherTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

class InstalledLayout : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix = new TempDirectory;
        const std::string command = std::string("'") + HVZP_CMAKE_COMMAND + "' --install '" + HVZP_BUILD_DIR +
                                    "' --prefix '" + prefix->path().string() + "' > '" +
                                    (prefix->path() / "install.log").string() + "' 2>&1";
        status = std::system(command.c_str());
    }
    static void TearDownTestSuite()
    {
        delete prefix;
        prefix = nullptr;
    }
    static TempDirectory* prefix;
    static int status;
};
TempDirectory* InstalledLayout::prefix = nullptr;
int InstalledLayout::status = -1;

struct Placed {
    std::string name;
    std::string path;
    bool directory;
};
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
                    Placed{"Calibration", "Calibration", true}, Placed{"Documentation", "Documentation", true}));

TEST_F(InstalledLayout, TablesAreInstalledAndTheEmptyFoldersAreEmpty)
{
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ReadWholeFile(prefix->path() / "Tables/nxsection.dat"),
              ReadWholeFile(fs::path(HVZP_SOURCE_DIR) / "Tables/nxsection.dat"));
    EXPECT_TRUE(fs::is_empty(prefix->path() / "Kzq"));
    EXPECT_TRUE(fs::is_empty(prefix->path() / "UserPrograms"));
    // Test-only programs stay out.
    EXPECT_FALSE(fs::exists(prefix->path() / "UsefulAnalyzeCfg/PairCount"));
    if (fs::exists(fs::path(HVZP_BIN_DIR) / "CellScope")) {
        EXPECT_TRUE(fs::is_regular_file(prefix->path() / "UsefulPlot/CellScope"));
    }
}

TEST_F(InstalledLayout, TheInstalledLauncherFindsItsProgramsByName)
{
    ASSERT_EQ(status, 0);
    TempDirectory start;
    start.Write("input.txt", "\nfor p in SymmetryWriter PairStats RawGather; do command -v $p; done > where.txt\nEXIT\n");
    const std::string command = "cd '" + start.path().string() +
                                "' && timeout 60 env -i HOME=/tmp PATH=/usr/bin:/bin EDIT=/bin/true ACROBAT=/bin/true" +
                                SanitizerSettings() + " '" +
                                (prefix->path() / "Switchboard").string() + "' < input.txt > output.txt 2>&1";
    const int run = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(run) && WEXITSTATUS(run) == 0) << start.Read("output.txt");
    const std::string top = fs::canonical(prefix->path()).string();
    EXPECT_EQ(start.Read("where.txt"), top + "/UsefulData/SymmetryWriter\n" + top + "/UsefulAnalyzeCfg/PairStats\n" +
                                           top + "/Correct/RawGather\n");
    EXPECT_TRUE(fs::is_regular_file(prefix->path() / "Kzq/KZQ_logicals.ini"));
}

}  // namespace
