/*
 * Prepares a spectrum for the FullProf text layouts and builds the lines of the file.
 * ScaleSpectrum fills the scaled counts and errors and tests their size, UnfitGridValue tests the
 * x values that go into fixed-width fields, and FullProfLines formats everything. FullProfLines
 * makes no such tests itself, so they belong before it. The instrument number selects the layout,
 * and the ys and es given to FullProfLines must hold at least n values.
 */
#include "UsefulData/FullProfLayout.h"

#include "config/ShortNumber.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"

#include <cmath>
#include <span>

// Stops at the first value that is too large, leaving the later entries at 0, so ys and es are
// usable only after Fits. The negated comparisons also catch NaN.
ScaleCheck ScaleSpectrum(const Spectrum& spectrum, float factor, std::vector<float>& ys, std::vector<float>& es)
{
    const std::size_t n = static_cast<std::size_t>(spectrum.n);
    ys.assign(n, 0.0f);
    es.assign(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        ys[i] = factor * spectrum.y[i];
        if (!(std::fabs(ys[i]) <= kLargestScaledCount)) return ScaleCheck::CountTooLarge;
        es[i] = factor * spectrum.e[i];
        if (!(std::fabs(es[i]) <= kLargestScaledError)) return ScaleCheck::ErrorTooLarge;
    }
    return ScaleCheck::Fits;
}

// Takes the average spacing from the two ends: 11 points from 10 to 20 give a step of 1. At least
// two points are needed, since one would give 0 / 0.
float EvenStep(const Spectrum& spectrum)
{
    return (spectrum.x[spectrum.n - 1] - spectrum.x[0]) / static_cast<float>(spectrum.n - 1);
}

// An empty string means that everything fits. The fields tested must match the formats in
// FullProfLines, so a change to one needs the same change in the other.
std::string UnfitGridValue(const Spectrum& spectrum, int instrument)
{
    const float step = EvenStep(spectrum);
    const auto unfit = [](std::string_view what, float value, std::string_view field) {
        return std::string(what) + " " + ShortNumber(value) + " is more than the field " + std::string(field) +
               " of the layout can hold";
    };
    // The x values of this layout are written in free format, which leaves the step as the one
    // grid value with a fixed width.
    if (instrument == 10) return FitsField("F8.4", step) ? "" : unfit("the x step", step, "F8.4");
    if (!FitsField("F10.2", spectrum.x[0])) return unfit("the first x", spectrum.x[0], "F10.2");
    if (!FitsField("F10.2", spectrum.x[spectrum.n - 1])) return unfit("the last x", spectrum.x[spectrum.n - 1], "F10.2");
    if (!FitsField("F10.2", step)) return unfit("the x step", step, "F10.2");
    return "";
}

std::vector<std::string> FullProfLines(const Spectrum& spectrum, const std::vector<float>& ys,
                                       const std::vector<float>& es, int instrument, std::string_view format)
{
    const int n = spectrum.n;
    const float first = spectrum.x[0], last = spectrum.x[n - 1], step = EvenStep(spectrum);
    const std::span<const float> counts(ys.data(), static_cast<std::size_t>(n));
    const std::span<const float> errors(es.data(), static_cast<std::size_t>(n));
    std::vector<std::string> lines;
    const auto add = [&](std::vector<std::string> records) {
        lines.insert(lines.end(), records.begin(), records.end());
    };
    const auto text = [&](std::string_view keyword, std::string_view value) {
        lines.push_back(std::string(keyword) + std::string(Trimmed(value)));
    };
    switch (instrument) {
    case 0:
        // The order is first, step, last, with the step in the middle.
        add(FormatRecords("(3F10.2)", MakeFormatValues(first, step, last)));
        add(FormatRecords("(10F8.1)", MakeFormatValues(counts)));
        break;
    case 5:
        text("TITLE ", spectrum.title);
        text("INSTRUMENT ", spectrum.instrument);
        text("RUNDATE ", spectrum.runDate);
        add(FormatRecords("(I6,1X,2F10.2,I4,1X,2F10.2)", MakeFormatValues(n, 293.15f, 293.15f, 1, 1.0f, 1.0f)));
        add(FormatRecords("(3F10.2)", MakeFormatValues(first, step, last)));
        add(FormatRecords("(10F8.1)", MakeFormatValues(counts)));
        add(FormatRecords("(10F8.2)", MakeFormatValues(errors)));
        break;
    default:
        lines.push_back("XYDATA");
        add(FormatRecords("(A,F8.4)", MakeFormatValues("INTER 1.0 1.0 2 ", step)));
        text("TITLE ", spectrum.title);
        // The three COMMENT lines take the place of INSTRUMENT, USER and RUNDATE, so the header
        // has the same number of lines either way.
        if (format.starts_with("DATA")) {
            lines.insert(lines.end(), 3, "COMMENT");
        } else {
            text("INSTRUMENT ", spectrum.instrument);
            text("USER ", spectrum.user);
            text("RUNDATE ", spectrum.runDate);
        }
        for (int i = 0; i < n; ++i) lines.push_back(FreeFormatString(spectrum.x[i], ys[i], es[i]));
        break;
    }
    return lines;
}
