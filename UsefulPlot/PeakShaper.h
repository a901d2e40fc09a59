#pragma once
// PeakShaper: a Gaussian peak on a sloping or constant background, fitted to the part of a
// spectrum (a block of a spectrum file, or one y column of a plot-file block) that the user
// marks with the cursor. Each fit is drawn and shown; an accepted one is appended to the fit
// report, a text file of one section per fit.
#include "config/LeastSquares.h"
#include "platform/Graphics.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kMarkLeft = "Mark left side of peak and type 1 or E to exit";
inline constexpr std::string_view kMarkRight = "Mark right side of peak and type 2 or E to exit";
inline constexpr std::string_view kSaveQuestion = "Save this fit: [y/n]";
inline constexpr std::string_view kFittingLine = " Fitting f=A+B*x+C*exp(-0.5*[(x-x0)/sigma]^2)";
inline constexpr int kMostFitSteps = 200;
inline constexpr int kReportUnit = 4;

// The points i1..i2 (from 0) that a fit between two marks uses: i1 the first point with
// x >= left, i2 the first from i1 on with x >= right; a mark beyond the data stops at the
// last point.
struct FitRange {
    int first = 0;
    int last = 0;
    int count() const { return last - first + 1; }
};
FitRange MarkedRange(std::span<const float> x, float left, float right);

// Start values from the data between the marks: the highest point above `base` gives the
// height C and the centre x0 (the first on ties); the width at half height, found by walking
// out from the peak to the first point below C/2 (or the range's end), gives k = 4 ln 2 / w^2.
// A = base with a fitted background, else the typed constant; B = 0. False when the width
// comes out zero (no point falls below half height on either side) or k is not finite.
bool PeakStartValues(std::span<const float> x, std::span<const float> y, FitRange range, float base,
                     bool background, float constant, PeakParameters& start);

// The parameter order and free count: all five with a background, else C, k, x0 alone.
struct FreeParameters {
    std::array<int, 5> list{};
    int free = 0;
};
FreeParameters PeakFreeParameters(bool background);

enum class PeakFitOutcome { Fitted, NotSettled, Singular, NotFinite };
struct PeakFit {
    PeakParameters parameters;
    int iterations = 0;
    float chisq = 0;
    PeakFitOutcome outcome = PeakFitOutcome::Fitted;
};
// Levenberg-Marquardt steps from the start values over the range with unit errors, until
// chi-square is at most 1e-10 or falls by no more than 1e-4 of itself, at most stepLimit
// steps. A fit whose parameters, chi-square or width come out not finite (or k <= 0) is
// NotFinite.
PeakFit FitPeakBetweenMarks(std::span<const float> x, std::span<const float> y, FitRange range, bool background,
                            const PeakParameters& start, int stepLimit = kMostFitSteps);

// sigma = 1 / sqrt(2 k).
float PeakSigma(const PeakParameters& parameters);

// The lines that show a fit on the screen and in a report section: the model, the steps and
// chi-square, then A, B, C, x0 and sigma (G14.5).
std::vector<std::string> FitReportLines(const PeakFit& fit);

// What carries over from one fit to the next for the whole run.
struct PeakShaperCursor {
    float x = 0, y = 0;  // the last cursor position
    int savedFits = 0;   // sections written to reports
};

// The fit driver: plots the spectrum, offers new limits, asks for the background, then lets
// the user mark peaks and fit them until E is typed at the cursor. n is cut back to the last
// point with a positive x. Accepted fits go to reportUnit. A fit that has not settled after
// stepLimit steps is given up with a message.
void FitCursorPeak(std::vector<float>& x, std::vector<float>& y, int& n, int reportUnit, PeakShaperCursor& cursor,
                   int stepLimit = kMostFitSteps);

// The kind of an input file: the first of the spectrum formats DATA, TEXT and GENIE whose
// blocks read one after the other up to a missing block (at least one block, the first with
// points), else a plot
// file when a line holds "CURVES" or "PLOTS", else none.
struct PeakInput {
    enum class Kind { None, Spectra, PlotFile } kind = Kind::None;
    std::string format;
    int blocks = 0;
};
PeakInput FindPeakInput(const std::string& name);

// Receives the spectrum chosen in a file: x, y and the number of points (which it may cut).
using PeakSpectrumUser = std::function<void(std::vector<float>& x, std::vector<float>& y, int& n)>;

// The block menu of a spectrum file and the reading of each chosen block.
void ChooseSpectrumBlocks(const std::string& name, const PeakInput& input, const PeakSpectrumUser& use);

// The block and column menus of a plot file: each block found by its "CURVES" or "PLOTS"
// line is shown with its two caption lines and its column count; each chosen column is read
// (the block is read again from its first row for a second column) and handed over.
void ChoosePlotFileColumns(const std::string& name, const PeakSpectrumUser& use);

// The program: questions on the keyboard unit, plots and the cursor on the current device.
void RunPeakShaper();
