// The reduction programs' outputs, program by program: written beside their names where no
// other name reaches them, so a user's file or link named like a temporary (NAME.part) is left
// alone; a run killed or failing while it writes leaves the previous files and nothing else,
// and says which output failed by the name the user gave; two runs writing one output both end
// well, with a complete output in place.
#include "tests/reduction/RawRunWriter.h"
#include "tests/reduction/ReductionInputs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

struct ProgramCase {
    const char* name;  // the program
    std::vector<std::string> arguments;
    Files inputs;
    std::string keyboard;
    std::map<std::string, std::string> environment;
    // What a run writes; the first is the output a file-size limit of 1 kB stops.
    std::vector<std::string> outputs;
    // A file a run replaces is kept as NAME~.
    bool keepsReplaced = false;
};
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

const std::map<std::string, std::string> kText{{"HVZP_FORMAT", "TEXT"}};
const std::map<std::string, std::string> kVexaRun{
    {"VEXA_CAL_CUR", "cal"}, {"HVZP_FORMAT", "TEXT"}, {"HVZPBATCH", "TRUE"}, {"VEXA_RAW", ""}};
const std::map<std::string, std::string> kT3X5Run{
    {"T3X5_CAL_CUR", "cal"}, {"HVZP_FORMAT", "TEXT"}, {"HVZPBATCH", "TRUE"}, {"T3X5_RAW", ""}};
// A mask parameter file of one detector, every parameter free, fitted over channels 1 to 100.
const std::string kOneDetectorMask = "  1  3  0  0  1\n1 0 0 1 0\n\n0.06 0 0\n\n0.5\n\n0\n\n1 1\n1 1 1\n1\n1\n1 100\n";

const ProgramCase kPrograms[] = {
    {"RawGather", {"run", "out.pre"},
     {{"cal.prm", rawruns::CalibrationText({})}, {"run01.raw", rawruns::RawRunText({}, 12)},
      {"run02.raw", rawruns::RawRunText({}, 12)}},
     "", kVexaRun, {"out.pre", "out.LOG", "out.ANG"}},
    {"T3X5Gather", {"scan.raw", "out.sq"},
     {{"cal.prm", rawruns::ThreeDetectorCalibration()}, {"scan.raw", rawruns::StepScan(40)}}, "", kT3X5Run,
     {"out.sq"}},
    {"VanLevel", {},
     {{"cal.prm", rawruns::CalibrationText({})}, {"mtb.SUM", rawruns::SummedRuns("1", "0.1")},
      {"van.SUM", rawruns::SummedRuns("5", "0.4")}},
     "cal\nmtb\n\nvan\n\n\n", kText, {"mtb.SUMS", "van.SUMS"}},
    {"BankFlatten", {},
     {{"cal.prm", rawruns::TwoDetectorCalibration()}, {"flat.dat", rawruns::TextBlocks(2, 601, 40, 0.1, "100", "0.5")}},
     "cal\n\nflat.dat\n\n\n", kText, {"flat.PRE"}, true},
    {"VanRatio", {},
     {{"cal.prm", rawruns::CalibrationText({})}, {"s.SUM", rawruns::SummedRuns("10", "0.3")},
      {"v.SUM", rawruns::SummedRuns("5", "0.4")}},
     "cal\ns\n2\n1\n1\n\nv\n1.5\n1\n1\n1\n\nout\n", kText, {"out.DAT"}},
    {"CoverScale", {},
     {{"cal.prm", rawruns::CalibrationText({})}, {"up.SUM", rawruns::SummedRuns("2", "0.1")},
      {"mid.SUM", rawruns::SummedRuns("2", "0.1")}, {"down.SUM", rawruns::SummedRuns("2", "0.1")}},
     "cal\nup\n\nmid\n\ndown\n\n\nout\n", kText, {"out.DAT"}},
    // The parameter file is read and rewritten.
    {"CoverFit", {},
     {{"mask.MSK", kOneDetectorMask}, {"mask.DAT", rawruns::TextBlocks(1, 400, 1.5, 2, "1", "0.1")}}, "mask\n\n",
     kText, {"mask.FIT", "mask.MSK"}},
};

class ReductionOutputs : public testing::TestWithParam<ProgramCase> {
protected:
    TempDirectory dir;

    void WriteInputs() const
    {
        for (const auto& [name, text] : GetParam().inputs) dir.Write(name, text);
    }

    ProgramRun Run(const RunOptions& options = {}) const
    {
        const ProgramCase& c = GetParam();
        return RunBuiltProgram(c.name, c.arguments, c.keyboard, dir.path(), c.environment, options);
    }

    Files Outputs() const
    {
        Files files;
        for (const std::string& name : GetParam().outputs) files[name] = dir.Read(name);
        return files;
    }

    // The outputs of a run, and of a second run after it (a program that rewrites its input
    // starts the second from the first one's result), each from the inputs alone.
    std::vector<Files> CompleteOutputs() const
    {
        TempDirectory fresh;
        for (const auto& [name, text] : GetParam().inputs) fresh.Write(name, text);
        std::vector<Files> complete;
        for (int run = 0; run < 2; ++run) {
            const ProgramCase& c = GetParam();
            const ProgramRun done = RunBuiltProgram(c.name, c.arguments, c.keyboard, fresh.path(), c.environment);
            EXPECT_EQ(done.status, 0) << done.output;
            Files files;
            for (const std::string& name : c.outputs) files[name] = fresh.Read(name);
            complete.push_back(files);
        }
        return complete;
    }

    // Every name is an input or an output (or a file an output replaced, kept as NAME~) or
    // one of `others`.
    void ExpectOnlyKnownNames(const std::set<std::string>& others = {}) const
    {
        std::set<std::string> known = others;
        for (const auto& [name, text] : GetParam().inputs) known.insert(name);
        for (const std::string& name : GetParam().outputs) {
            known.insert(name);
            if (GetParam().keepsReplaced) known.insert(name + "~");
        }
        for (const std::string& name : dir.Names()) EXPECT_TRUE(known.count(name)) << name << " was left behind";
    }

    // A run killed or failing as it writes: the previous outputs (and the inputs) as they were.
    void ExpectPreviousFiles(const Files& before) const
    {
        std::vector<std::string> names;
        for (const auto& [name, text] : before) {
            names.push_back(name);
            EXPECT_EQ(dir.Read(name), text) << name << " was changed";
        }
        EXPECT_EQ(dir.Names(), names) << "files were left behind or removed";
    }

    // The previous file of each output that is not an input.
    Files WithPreviousOutputs() const
    {
        WriteInputs();
        Files before = GetParam().inputs;
        for (const std::string& name : GetParam().outputs)
            if (!before.count(name)) {
                dir.Write(name, "previous " + name + "\n");
                before[name] = dir.Read(name);
            }
        return before;
    }
};

TEST_P(ReductionOutputs, ALinkNamedLikeATemporaryIsLeftAlone)
{
    WriteInputs();
    dir.Write("victim", "the user's file\n");
    for (const std::string& name : GetParam().outputs) fs::create_symlink("victim", dir / (name + ".part"));
    const ProgramRun run = Run();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find(".part"), std::string::npos) << run.output;
    EXPECT_EQ(dir.Read("victim"), "the user's file\n");
    for (const std::string& name : GetParam().outputs) {
        EXPECT_TRUE(fs::is_symlink(dir / (name + ".part"))) << name;
        EXPECT_EQ(fs::read_symlink(dir / (name + ".part")), "victim") << name;
        EXPECT_FALSE(fs::is_symlink(dir / name)) << name << " became a link";
    }
    const std::vector<Files> complete = CompleteOutputs();
    EXPECT_EQ(Outputs(), complete.front());
    std::set<std::string> links{"victim"};
    for (const std::string& name : GetParam().outputs) links.insert(name + ".part");
    ExpectOnlyKnownNames(links);
}

TEST_P(ReductionOutputs, AUsersFileNamedLikeATemporaryIsLeftAlone)
{
    WriteInputs();
    for (const std::string& name : GetParam().outputs) dir.Write(name + ".part", "the user's " + name + ".part\n");
    const ProgramRun run = Run();
    ASSERT_EQ(run.status, 0) << run.output;
    std::set<std::string> parts;
    for (const std::string& name : GetParam().outputs) {
        EXPECT_EQ(dir.Read(name + ".part"), "the user's " + name + ".part\n");
        parts.insert(name + ".part");
    }
    EXPECT_EQ(Outputs(), CompleteOutputs().front());
    ExpectOnlyKnownNames(parts);
}

TEST_P(ReductionOutputs, AKilledRunLeavesThePreviousFilesAndNothingElse)
{
    const Files before = WithPreviousOutputs();
    RunOptions options;
    options.fileSizeBytes = 1024;
    const ProgramRun run = Run(options);
    ASSERT_EQ(run.status, 128 + SIGXFSZ) << run.output;
    ExpectPreviousFiles(before);
}

TEST_P(ReductionOutputs, AFailedWriteNamesTheOutputAndLeavesThePreviousFiles)
{
    const Files before = WithPreviousOutputs();
    RunOptions options;
    options.fileSizeBytes = 1024;
    options.writePastFileSizeFails = true;
    const ProgramRun run = Run(options);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Error writing file " + GetParam().outputs.front()), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(".part"), std::string::npos) << run.output;
    ExpectPreviousFiles(before);
}

// Both runs start before either ends; whichever puts its outputs in place last, they are
// those of a complete run.
TEST_P(ReductionOutputs, TwoRunsWritingOneOutputBothEndWell)
{
    WriteInputs();
    const ProgramCase& c = GetParam();
    // As RunBuiltProgram: removed where empty, the dialogue settings removed unless given.
    std::string unset = "env -u HVZPBATCH -u PROMPTPRM -u OPENBROWSE", set;
    for (const auto& [name, value] : c.environment)
        (value.empty() ? unset : set) += value.empty() ? " -u " + name : " " + ShellQuoted(name + "=" + value);
    const std::string environment = unset + set;
    dir.Write("answers", c.keyboard);
    std::string command = environment + " " + ShellQuoted(BuiltProgramPath(c.name).string());
    for (const std::string& argument : c.arguments) command += " " + ShellQuoted(argument);
    const std::string script = "cd " + ShellQuoted(dir.path().string()) + " || exit 1\n{ " + command +
                               " <answers >screen1 2>&1; echo $? >status1; } &\n{ " + command +
                               " <answers >screen2 2>&1; echo $? >status2; } &\nwait\n";
    ASSERT_EQ(std::system(("sh -c " + ShellQuoted(script)).c_str()), 0);
    EXPECT_EQ(dir.Read("status1"), "0\n") << dir.Read("screen1");
    EXPECT_EQ(dir.Read("status2"), "0\n") << dir.Read("screen2");
    const std::vector<Files> complete = CompleteOutputs();
    const Files outputs = Outputs();
    EXPECT_TRUE(outputs == complete[0] || outputs == complete[1]) << "the outputs in place are of no complete run";
    ExpectOnlyKnownNames({"answers", "screen1", "screen2", "status1", "status2"});
}

INSTANTIATE_TEST_SUITE_P(Programs, ReductionOutputs, testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
