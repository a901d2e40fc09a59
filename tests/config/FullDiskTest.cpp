// Configuration files written where nothing can be stored (a link to /dev/full): the writer's
// run ends with "Error writing file NAME" and status 1, and the name still leads to the device.
#include "config/Box.h"
#include "config/Configuration.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;

namespace {

// Writes a two-atom configuration through each of two writers into a name that links to /dev/full.
// Each parameter of the suite carries one writer as a function of the unit; the test body opens
// the unit, runs the writer and closes the unit inside one capture. The status and the message of
// the stop are then checked, and the name must still be a link.
Configuration TwoAtoms()
{
    Configuration c;
    c.title = FixedText("Two atoms", kConfigurationTitleLength);
    c.moleculeCount = 2;
    c.typeCount = 1;
    c.maxSites = 1;
    c.eulerCount = 0;
    c.box(0, 0) = c.box(1, 1) = c.box(2, 2) = 5.0f;
    // The counts are set before this call and the per-type lists and coordinates are filled after
    // it.
    AllocateConfiguration(c);
    c.moleculesOfType = {2};
    c.sitesOfType = {1};
    c.typeStart = {0, 2};
    const float rows[2][3] = {{0.1f, 0.2f, 0.3f}, {-0.5f, 0.25f, 0.0f}};
    for (int m = 0; m < 2; ++m)
        for (int k = 0; k < 3; ++k) c.moleculeRows(k, m) = rows[m][k];
    return c;
}

struct WriterCase {
    const char* name;
    std::function<void(int unit)> write;
};

class ConfigurationToFullDisk : public testing::TestWithParam<WriterCase> {};

TEST_P(ConfigurationToFullDisk, EndsWithErrorWritingFile)
{
    TempDirectory dir;
    const std::string name = (dir / "model.cfg").string();
    fs::create_symlink("/dev/full", name);
    const StopResult stop = CaptureStop(dir, [&] {
        const int unit = FreeUnit();
        // ASSERT_EQ returns from the lambda only, so the checks after the capture still run if the
        // open fails.
        ASSERT_EQ(OpenWrite(unit, name, ".cfg"), 0);
        GetParam().write(unit);
        // Opening /dev/full succeeds and storing to it fails; buffered output may meet the failure
        // only here, so the close belongs inside the capture.
        CloseUnit(unit);
    });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.status, 1);
    EXPECT_EQ(stop.output, " Error writing file " + name + "\n");
    // is_symlink examines the name itself, so a link replaced by a plain file would fail here.
    EXPECT_TRUE(fs::is_symlink(name));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ConfigurationToFullDisk,
    testing::Values(WriterCase{"Record",
                               [](int unit) {
                                   Configuration c = TwoAtoms();
                                   WriteConfiguration(c, unit);
                               }},
                    WriterCase{"Atomic",
                               [](int unit) {
                                   Matrix3 box;
                                   box(0, 0) = box(1, 1) = box(2, 2) = 5.0f;
                                   const std::vector<int> types{2};
                                   // Two atoms end to end, x, y, z each: the values of the rows in
                                   // TwoAtoms.
                                   const std::vector<float> rows{0.1f, 0.2f, 0.3f, -0.5f, 0.25f, 0.0f};
                                   WriteAtomicConfiguration("Two atoms", 0, 0, 0, 0, false, box, 2, 1, types, rows,
                                                            unit);
                               }}),
    [](const testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

}  // namespace
