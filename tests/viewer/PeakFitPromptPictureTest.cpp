// RFIT's prompts in the graphics window, drawn for real on the PNG device: a prompt shown over
// an earlier one leaves the same pixels as the prompt shown alone (an erased prompt drawn
// again in the background colour would leave its anti-aliased edges readable).
#include "platform/Graphics.h"
#include "tests/UsefulPlot/Picture.h"
#include "tests/support/TestSupport.h"
#include "viewer/PeakFit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct PromptCase {
    std::string name;
    std::vector<std::string> before;  // shown, in order, before the last one
    std::string last;
};

class PromptPictures : public testing::TestWithParam<PromptCase> {
protected:
    void SetUp() override { previous_ = SetGraphics(MakeGizaGraphics()); }
    void TearDown() override { SetGraphics(std::move(previous_)); }

    // The prompts shown in turn at the place RFIT uses below and left of a frame's corner.
    Picture Shown(const std::vector<std::string>& prompts, const std::string& file)
    {
        Graphics& graphics = CurrentGraphics();
        EXPECT_GT(graphics.Open((dir_ / file).string() + "/png"), 0);
        graphics.AskBeforePage(false);
        graphics.Page();
        graphics.SetViewport(0.1f, 0.9f, 0.1f, 0.9f);
        graphics.SetWindow(0, 10, 0, 5);
        // As the viewer's colours set them: index 0 the background, 1 the text.
        graphics.SetColour(0, {1, 1, 1});
        graphics.SetColour(1, {0, 0, 0});
        graphics.SetColourIndex(1);
        graphics.Box("BCNST", 0, 0, "BCNST", 0, 0);
        Scene scene;
        scene.backgroundIndex = 0;
        scene.foregroundIndex = 1;
        GraphicsPrompt prompt(scene, 0 - 0.08f * 10 / 0.8f, 0 - 0.08f * 5 / 0.8f);
        for (const std::string& text : prompts) prompt.Show(text);
        EXPECT_TRUE(graphics.Close());
        Picture picture;
        EXPECT_TRUE(ReadPicture((dir_ / file).string(), picture));
        return picture;
    }
    TempDirectory dir_;

private:
    std::unique_ptr<Graphics> previous_;
};

TEST_P(PromptPictures, ANewPromptLeavesNoTraceOfTheOldOne)
{
    const PromptCase& c = GetParam();
    std::vector<std::string> all = c.before;
    all.push_back(c.last);
    const Picture over = Shown(all, "over.png"), alone = Shown({c.last}, "alone.png");
    ASSERT_EQ(over.rgb.size(), alone.rgb.size());
    long differ = 0, dark = 0;
    for (int y = 0; y < alone.height; ++y)
        for (int x = 0; x < alone.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * alone.width + x) * 3;
            differ += over.rgb[i] != alone.rgb[i] || over.rgb[i + 1] != alone.rgb[i + 1] ||
                      over.rgb[i + 2] != alone.rgb[i + 2];
            dark += alone.Dark(x, y);
        }
    EXPECT_GT(dark, 0);
    EXPECT_EQ(differ, 0) << "pixels of the earlier prompts left";
}

INSTANTIATE_TEST_SUITE_P(
    CellScope, PromptPictures,
    testing::Values(PromptCase{"LongerBeforeShorter", {"Mark left side of peak and type 1 or E to exit"},
                               "Save this fit: [y/n]"},
                    PromptCase{"ThreeInTurn",
                               {"Mark left side of peak and type 1 or E to exit",
                                "Mark right side of peak and type 2 or E to exit"},
                               "Mark left side of peak and type 1 or E to exit"},
                    PromptCase{"DescendersBelowTheLine", {"gjpqy gjpqy gjpqy gjpqy"}, "Save this fit: [y/n]"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
