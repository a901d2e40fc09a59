#pragma once
// Spectra as input files of the FullProf refinement program, in its instrument layouts 0, 5
// and 10. Counts and errors are scaled so that the fixed fields of the layouts (8 columns with
// 1 and 2 decimals) hold them.
#include "fileio_WIN/DataFormats.h"

#include <string>
#include <string_view>
#include <vector>

// The largest size of a scaled count and error the fields take, either sign.
constexpr float kLargestScaledCount = 99999.4f;
constexpr float kLargestScaledError = 9999.4f;

enum class ScaleCheck { Fits, CountTooLarge, ErrorTooLarge };

// ys = factor * y and es = factor * e, point by point, the count before the error; the result
// names the first value whose size is beyond its bound or not a number (equal values pass).
ScaleCheck ScaleSpectrum(const Spectrum& spectrum, float factor, std::vector<float>& ys, std::vector<float>& es);

// The x step written: the x values taken as an even grid from the first to the last (n >= 2).
float EvenStep(const Spectrum& spectrum);

// Empty when the layout's fixed fields hold the first and last x and the step (instruments 0
// and 5: F10.2; 10: the step in F8.4); otherwise what does not fit, for a message.
std::string UnfitGridValue(const Spectrum& spectrum, int instrument);

// The lines of the file for instrument 0, 5 or 10. The format name decides, for instrument
// 10, whether header lines are written (a name beginning "DATA" has none: three COMMENT lines).
std::vector<std::string> FullProfLines(const Spectrum& spectrum, const std::vector<float>& ys,
                                       const std::vector<float>& es, int instrument, std::string_view format);
