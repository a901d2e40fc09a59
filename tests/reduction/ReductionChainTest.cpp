// The shipped reduction chain (Examples/reduction/run-chain) as a user runs it: raw runs of
// flat levels become channel sums, smoothed calibration sums and a normalised sample. Away
// from the sample's peaks and from the vanadium reflections every valid channel holds the
// value worked out by hand from the generator's levels and VanRatio's default answers.
#include "tests/reduction/ReducedDataFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

int BlockCount(const fs::path& file)
{
    int blocks = 0;
    for (const std::string& line : SplitLines(ReadWholeFile(file)))
        if (line.rfind(" Block", 0) == 0) ++blocks;
    return blocks;
}

TEST(ReductionChain, TheShippedExampleGivesTheHandWorkedNormalisedLevel)
{
    TempDirectory dir;
    const fs::path work = dir / "chain";
    const std::string command = "bash '" + std::string(HVZP_SOURCE_DIR) + "/Examples/reduction/run-chain' '" +
                                BuiltProgramPath("VanRatio").parent_path().string() + "' '" +
                                BuiltProgramPath("MakeRawRuns").parent_path().string() + "' '" + work.string() +
                                "' >'" + (dir / "chain.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadWholeFile(dir / "chain.log");

    // Two positions of 12 detectors: blocks 1..6 in every spectrum file of the chain.
    for (const char* name : {"mtb.sum", "can.sum", "van.sum", "sample.sum", "mtb.SUMS", "can.SUMS", "van.SUMS",
                             "sample.DAT"})
        EXPECT_EQ(BlockCount(work / name), 6) << name;

    // Levels per summed channel (two raw channels over a monitor of 1000): sample 0.6, container
    // 0.2, empty instrument 0.1, vanadium 1.0. With the default radii, densities and
    // cross-section, F = 0.39624^2 * 0.0722 * 5.08 / (0.38354^2 * 0.035 * 4 pi) = 0.890058 and
    // the ratio is F * ((0.6 - 0.1) - (0.2 - 0.1)) / (1.0 - 0.1) = 0.395581.
    const double expected = 0.39624 * 0.39624 * 0.0722 * 5.08 / (0.38354 * 0.38354 * 0.035 * 12.566371) * 0.4 / 0.9;
    ASSERT_NEAR(expected, 0.395581, 1e-6);
    for (int block = 1; block <= 6; ++block) {
        const Spectrum s = spectra::Read(work / "sample.DAT", block);
        ASSERT_EQ(s.n, 2000);
        int atLevel = 0;
        float smallest = 1e30f;
        for (int segment = 0; segment < 4; ++segment)
            for (int k = 51; k <= 490; ++k) {  // the valid channels of raw 101..980
                const float y = s.y[static_cast<std::size_t>(segment * 500 + k - 1)];
                smallest = std::min(smallest, y);
                if (std::fabs(y - expected) < 2e-5) ++atLevel;
            }
        EXPECT_GT(atLevel, 100) << "block " << block;
        // Channels outside the valid ranges carry the block's smallest ratio.
        EXPECT_EQ(s.y[0], smallest) << "block " << block;
        EXPECT_EQ(s.y[1999], smallest) << "block " << block;
    }
    // Block 1, detector 1, summed channel 100: no sample peak (raw 300, 550, 800) and no
    // vanadium reflection near it.
    EXPECT_NEAR(spectra::Read(work / "sample.DAT", 1).y[99], expected, 2e-5);
}

}  // namespace
