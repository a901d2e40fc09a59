// The README's pictures are made by scripts/make-readme-images from the build and the shipped
// examples: run into a fresh folder, it writes each picture with something drawn on it, of the
// size of the committed one.
#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <map>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// The share of pixels that differ from the picture's most common colour (its background).
double DrawnShare(const QImage& image)
{
    std::map<QRgb, long> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    long background = 0;
    for (const auto& [colour, count] : counts) background = std::max(background, count);
    const long all = static_cast<long>(image.width()) * image.height();
    return all == 0 ? 0.0 : static_cast<double>(all - background) / all;
}

class ReadmeImages : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new TempDirectory;
        const std::string command = std::string("'") + HVZP_SOURCE_DIR + "/scripts/make-readme-images' '" +
                                    HVZP_BUILD_DIR + "' '" + (folder->path() / "images").string() + "' > '" +
                                    (folder->path() / "log").string() + "' 2>&1";
        const int result = std::system(command.c_str());
        status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    static TempDirectory* folder;
    static int status;
};
TempDirectory* ReadmeImages::folder = nullptr;
int ReadmeImages::status = -1;

struct ImageCase {
    std::string name;
    std::string file;
    double leastDrawn;  // share of the pixels off the background
};
void PrintTo(const ImageCase& c, std::ostream* out) { *out << c.name; }

class ReadmeImage : public ReadmeImages, public testing::WithParamInterface<ImageCase> {};

TEST_P(ReadmeImage, IsDrawnAndSizedAsTheCommittedOne)
{
    ASSERT_EQ(status, 0) << ReadWholeFile(folder->path() / "log");
    const ImageCase& c = GetParam();
    QImage made(QString::fromStdString((folder->path() / "images" / c.file).string()));
    ASSERT_FALSE(made.isNull()) << c.file;
    EXPECT_GE(DrawnShare(made), c.leastDrawn) << c.file;
    QImage committed(QString::fromStdString((fs::path(HVZP_SOURCE_DIR) / "Documentation/images" / c.file).string()));
    ASSERT_FALSE(committed.isNull()) << "Documentation/images/" << c.file << " is not committed";
    EXPECT_EQ(made.size(), committed.size()) << c.file;
}

INSTANTIATE_TEST_SUITE_P(Made, ReadmeImage,
                         testing::Values(ImageCase{"PairDistributionPlot", "example-gr.png", 0.01},
                                         ImageCase{"ConfigurationPicture", "example-cell.png", 0.05},
                                         ImageCase{"LauncherWindow", "launcher-window.png", 0.05}),
                         [](const testing::TestParamInfo<ImageCase>& info) { return info.param.name; });

// The README prints the command file the script draws the configuration picture from, so that
// its recipe makes the picture it shows.
TEST(ReadmeRecipe, ShowsTheCommandsThatDrawTheConfigurationPicture)
{
    const std::string script = ReadWholeFile(fs::path(HVZP_SOURCE_DIR) / "scripts/make-readme-images");
    const std::string readme = ReadWholeFile(fs::path(HVZP_SOURCE_DIR) / "README.md");
    // The line of the script that writes cell.com: printf 'LINE\nLINE\n...' >cell.com
    const std::size_t end = script.find("' >cell.com");
    ASSERT_NE(end, std::string::npos) << "the script no longer writes cell.com with printf";
    const std::size_t start = script.rfind("printf '", end);
    ASSERT_NE(start, std::string::npos);
    std::string commands = script.substr(start + 8, end - start - 8);
    for (std::size_t at = commands.find("\\n"); at != std::string::npos; at = commands.find("\\n", at))
        commands.replace(at, 2, "\n");
    EXPECT_NE(readme.find("```\n" + commands + "```\n"), std::string::npos)
        << "README.md does not show the commands\n" << commands;
}

}  // namespace
