/*
 * Builds spectra in memory with points a test knows exactly and writes them to one file in the
 * order given. Flat spectra go through the same builder as free ones, and the writer opens the
 * output once for the whole list.
 */
#pragma once
// Spectrum files for the viewer tests, written by the library's own spectrum writer.
#include "fileio_WIN/DataFormats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline Spectrum PointSpectrum(std::vector<float> x, std::vector<float> y, const std::string& xCaption = "",
                              const std::string& yCaption = "", const std::string& title = "test spectrum")
{
    Spectrum s;
    s.n = static_cast<int>(x.size());
    s.x = std::move(x);
    // n is taken before this line, so the extra x is not counted as a point.
    s.x.push_back(0.0f);
    s.y = std::move(y);
    s.e.assign(s.y.size(), 0.5f);
    s.instrument = "VEXA";
    s.title = title;
    s.xCaption = xCaption;
    s.yCaption = yCaption;
    return s;
}

// y = level at `points` x values evenly spaced from `from` to `to`.
inline Spectrum FlatSpectrum(float from, float to, float level, int points = 3)
{
    std::vector<float> x, y;
    for (int i = 0; i < points; ++i) {
        // Needs at least two points; 0 to 10 in 3 points gives 0, 5 and 10.
        x.push_back(from + (to - from) * static_cast<float>(i) / static_cast<float>(points - 1));
        y.push_back(level);
    }
    return PointSpectrum(std::move(x), std::move(y));
}

inline void WriteSpectra(const std::string& path, const std::vector<Spectrum>& spectra,
                         const std::string& format = "TEXT")
{
    int status = 0;
    OpenSpectrumOutput(path, format, 10, status);
    ASSERT_EQ(status, kSpectrumDone) << path;
    for (const Spectrum& s : spectra) WriteSpectrum(s, status);
    CloseSpectrumOutput();
}
