/*
 * Builds spectra in memory, writes them to disk and reads single blocks back. Block fills one
 * record, WriteFile opens the output, writes the blocks in order and closes it, and Read fetches
 * one by its block number. WriteSpectrum gets no file handle, so the open output is state kept in
 * the library between these calls.
 */
#pragma once
// Spectrum files for the tests of the smoothing programs: blocks written and read in the TEXT
// format through the library's spectrum routines.
#include "fileio_WIN/DataFormats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace spectra {

inline Spectrum Block(std::vector<float> x, std::vector<float> y, std::vector<float> e, const std::string& user,
                      const std::string& title, int number)
{
    Spectrum s;
    // Must come before y is moved from.
    s.n = static_cast<int>(y.size());
    s.x = std::move(x);
    s.y = std::move(y);
    s.e = std::move(e);
    s.instrument = "VEXA";
    s.user = user;
    s.runNumber = 1;
    s.spectrumNumber = number;
    s.title = title;
    s.runDate = "2001-02-03";
    s.xCaption = " Channels";
    s.yCaption = " Monitor normalised counts";
    return s;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<Spectrum>& blocks)
{
    int longest = 1;
    for (const Spectrum& s : blocks) longest = std::max(longest, s.n);
    int status = 0;
    OpenSpectrumOutput(path.string(), "TEXT", longest, status);
    // ASSERT_EQ leaves only this helper; the calling test runs on.
    ASSERT_EQ(status, kSpectrumDone) << path;
    for (const Spectrum& s : blocks) {
        WriteSpectrum(s, status);
        ASSERT_EQ(status, kSpectrumDone) << path;
    }
    CloseSpectrumOutput();
}

inline Spectrum Read(const std::filesystem::path& path, int block)
{
    Spectrum s;
    std::string format = "TEXT";
    int status = 0;
    ReadSpectrum(s, path.string(), block, format, status);
    EXPECT_EQ(status, kSpectrumDone) << path << " block " << block;
    return s;
}

}  // namespace spectra
