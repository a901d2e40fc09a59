/*
 * Builds small molecular and atomic configurations, writes them to files in a temporary directory
 * and reads files back, so that a test can feed a program and inspect its output. Molecular data
 * pass through MakeRecord, which fills a whole record from a list of types, while atomic files are
 * written straight from counts and coordinates. Each reader and writer takes a free unit, opens
 * it, transfers one configuration and closes it again. Failure describes a run that has to stop
 * with a message and leave no output.
 */
#pragma once
// Small configurations for the building programs' tests, written and read through the
// configuration library.
#include "config/Configuration.h"
#include "config/ConfigurationSeries.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace building_fixtures {

struct MoleculeType {
    std::vector<float> sites;                // 3 per site
    std::vector<std::vector<float>> rows;    // per molecule: centre and angles
};

// Counts are gathered first because AllocateConfiguration needs them to size the arrays; only then
// can sites and rows be filled. A row must hold the centre followed by eulerCount angles.
inline Configuration MakeRecord(const Matrix3& box, int eulerCount, const std::vector<MoleculeType>& types,
                                bool truncated = false, const std::string& title = "test molecules")
{
    Configuration c;
    c.title = title;
    // The counters are all different, so a test can tell if a program mixes them up.
    c.movesGenerated = 11;
    c.movesTried = 22;
    c.movesAccepted = 33;
    c.configurationsSaved = 4;
    c.typeCount = static_cast<int>(types.size());
    c.eulerCount = eulerCount;
    c.truncated = truncated;
    c.box = box;
    for (const MoleculeType& t : types) {
        c.moleculesOfType.push_back(static_cast<int>(t.rows.size()));
        c.sitesOfType.push_back(static_cast<int>(t.sites.size() / 3));
        c.maxSites = std::max(c.maxSites, c.sitesOfType.back());
        c.moleculeCount += c.moleculesOfType.back();
    }
    AllocateConfiguration(c);
    // Runs on across types, since molecules of all types share one list.
    int m = 0;
    for (std::size_t t = 0; t < types.size(); ++t) {
        // The flat list is split into component and site: k = 4 is component 1 of site 1.
        for (std::size_t k = 0; k < types[t].sites.size(); ++k)
            c.siteCoordinates(static_cast<int>(k % 3), static_cast<int>(k / 3), static_cast<int>(t)) = types[t].sites[k];
        for (const auto& row : types[t].rows) {
            for (std::size_t k = 0; k < row.size(); ++k) c.moleculeRows(static_cast<int>(k), m) = row[k];
            ++m;
        }
    }
    // One entry more than there are types: counts 2 and 3 give 0, 2, 5, so type t spans
    // typeStart[t] up to typeStart[t + 1].
    c.typeStart.assign(types.size() + 1, 0);
    for (std::size_t t = 0; t < types.size(); ++t) c.typeStart[t + 1] = c.typeStart[t] + c.moleculesOfType[t];
    return c;
}

inline void WriteRecordFile(const TempDirectory& dir, const std::string& name, Configuration c)
{
    const int unit = FreeUnit();
    // A failed ASSERT leaves only this helper, not the calling test, which goes on without the
    // file.
    ASSERT_EQ(OpenWrite(unit, (dir / name).string(), ""), 0);
    WriteConfiguration(c, unit);
    CloseUnit(unit);
}

inline Configuration ReadRecordFile(const TempDirectory& dir, const std::string& name)
{
    Configuration c;
    const int unit = FreeUnit();
    // EXPECT instead of ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(OpenRead(unit, (dir / name).string(), ""), 0) << name;
    ReadConfiguration(c, unit);
    CloseUnit(unit);
    return c;
}

inline void WriteAtomicFile(const TempDirectory& dir, const std::string& name, const Matrix3& box,
                            const std::vector<int>& counts, const std::vector<float>& xyz, bool truncated = false,
                            const std::string& title = "test atoms")
{
    int atoms = 0;
    for (int n : counts) atoms += n;
    const int unit = FreeUnit();
    ASSERT_EQ(OpenWrite(unit, (dir / name).string(), ""), 0);
    WriteAtomicConfiguration(title, 5, 6, 7, 8, truncated, box, atoms, static_cast<int>(counts.size()), counts, xyz,
                             unit);
    CloseUnit(unit);
}

// The last two arguments are passed on to the reader as its limits for atoms and types.
inline AtomicConfiguration ReadAtomicFile(const TempDirectory& dir, const std::string& name, int atoms = 30000,
                                          int types = 20)
{
    AtomicConfiguration c;
    const int unit = FreeUnit();
    EXPECT_EQ(OpenRead(unit, (dir / name).string(), ""), 0) << name;
    ReadAtomicMember(unit, c, atoms, types);
    CloseUnit(unit);
    return c;
}

inline Matrix3 CubicBox(float half)
{
    // Only the diagonal is set; the rest relies on a new Matrix3 being zero.
    Matrix3 box;
    box(0, 0) = box(1, 1) = box(2, 2) = half;
    return box;
}

// Cartesian position B x of reduced x.
inline std::array<double, 3> Cartesian(const Matrix3& box, const float* x)
{
    std::array<double, 3> r{};
    for (int i = 0; i < 3; ++i)
        for (int a = 0; a < 3; ++a) r[i] += static_cast<double>(box(i, a)) * x[a];
    return r;
}

struct Failure {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name, text ("" = none)
    const char* answers;
    // Text that must appear somewhere in the program's output, not the whole of it.
    const char* message;
    const char* output;  // the file that must not exist afterwards
};

inline void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

}  // namespace building_fixtures
