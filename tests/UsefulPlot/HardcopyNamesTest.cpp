// The viewers' hardcopy names as a user types them, on a private X server: a name that ends
// with another kind's extension (the viewed file's own) gets the device's, so the viewed file
// stays; a name that is the viewed file is refused, the device is asked for again, and the run
// goes on to its normal end.
#include "ViewerDataFiles.h"
#include "ViewerPictures.h"

#include <functional>
#include <map>
#include <set>

namespace {

struct NameRow {
    const char* name;
    const char* program;
    std::function<void(const TempDirectory&)> files;
    std::vector<std::string> inputs;  // the files the run reads, which must stay as they were
    std::string answers;
    const char* picture;  // the file the hardcopy writes
    // The device typed first and refused, and the file it names; empty: none.
    const char* refusedDevice;
    const char* refusedFile;
};

void PrintTo(const NameRow& row, std::ostream* out) { *out << row.name; }

// Blocks of y = b from x = 1 to 11.4, twelve: one position.
void WriteBank(const TempDirectory& dir, const std::string& name)
{
    std::vector<Spectrum> spectra;
    for (int b = 1; b <= 12; ++b) spectra.push_back(FlatSpectrum(1.0f, 11.4f, static_cast<float>(b)));
    WriteSpectra((dir / name).string(), spectra);
}

void WriteFactors(const TempDirectory& dir, const std::string& base)
{
    for (const char* extension : {".sq1", ".sq2", ".sq3"})
        WriteSpectra((dir / (base + extension)).string(), {FlatSpectrum(0.5f, 8.0f, 1.0f)});
}

const std::string kPlotFile = " TITLE\n Lines\n r, y\n PLOTS\n 3 1\n 1 1\n 2 2\n 3 3\n";

class HardcopyNames : public testing::TestWithParam<NameRow> {
protected:
    TempDirectory dir_;
};

TEST_P(HardcopyNames, ThePictureNeverTakesTheViewedFile)
{
    const NameRow& row = GetParam();
    row.files(dir_);
    std::map<std::string, std::string> before;
    for (const std::string& input : row.inputs) before[input] = dir_.Read(input);

    const ViewerRun run = RunViewerOnXServer(dir_, row.program, row.answers);
    EXPECT_EQ(run.status, 0) << run.screen;
    for (const auto& [input, text] : before) EXPECT_EQ(dir_.Read(input), text) << input << " was changed";

    const std::string picture = row.picture;
    const std::string start = dir_.Read(picture).substr(0, 4);
    EXPECT_EQ(start, picture.ends_with(".png") ? "\x89PNG" : "%!PS") << picture << "\n" << run.screen;
    std::set<std::string> expected{"answers", "rest", "screen", picture};
    for (const std::string& input : row.inputs) expected.insert(input);
    EXPECT_EQ(DirectoryEntries(dir_.path()), expected) << run.screen;

    if (*row.refusedDevice) {
        EXPECT_NE(run.screen.find(std::string(" Output file ") + row.refusedFile +
                                  " is an input of this run: it is not replaced\n Cannot open the device " +
                                  row.refusedDevice + "\n"),
                  std::string::npos)
            << run.screen;
    } else {
        EXPECT_EQ(run.screen.find("is an input of this run"), std::string::npos) << run.screen;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Viewers, HardcopyNames,
    testing::Values(
        NameRow{"CurveViewerPlotFileName", "CurveViewer", [](const TempDirectory& d) { d.Write("view.grs", kPlotFile); },
                {"view.grs"}, "view.grs\nF\nT\nview.grs/png\nF\nF\n\n", "view.grs.png", "", ""},
        NameRow{"CurveViewerPlotFileRefused", "CurveViewer", [](const TempDirectory& d) { d.Write("v.ps", kPlotFile); },
                {"v.ps"}, "v.ps\nF\nT\nv.ps/CPS\ncopy/png\nF\nF\n\n", "copy.png", "v.ps/CPS", "v.ps"},
        NameRow{"BankViewerPreparedFileName", "BankViewer", [](const TempDirectory& d) { WriteBank(d, "two.pre"); },
                {"two.pre"}, "two\nF\nT\ntwo.pre/png\nF\nF\n", "two.pre.png", "", ""},
        NameRow{"FactorViewerSetFileName", "FactorViewer", [](const TempDirectory& d) { WriteFactors(d, "x"); },
                {"x.sq1", "x.sq2", "x.sq3"}, "x\nF\nT\nx.sq3/png\nF\nF\n", "x.sq3.png", "", ""},
        NameRow{"ReducedViewerReducedFileName", "ReducedViewer",
                [](const TempDirectory& d) { WriteSpectra((d / "r_a.fq").string(), {FlatSpectrum(0.5f, 8.0f, 1.0f)}); },
                {"r_a.fq"}, "r_a\nT\nF\nT\nr_a.fq/ps\nF\nF\n", "r_a.fq.ps", "", ""},
        NameRow{"ReducedViewerReducedFileRefused", "ReducedViewer",
                [](const TempDirectory& d) { WriteSpectra((d / "r.ps").string(), {FlatSpectrum(0.5f, 8.0f, 1.0f)}); },
                {"r.ps"}, "r.ps\nT\nF\nT\nr.ps/ps\nr.png/png\nF\nF\n", "r.png", "r.ps/ps", "r.ps"}),
    [](const testing::TestParamInfo<NameRow>& info) { return std::string(info.param.name); });

}  // namespace
