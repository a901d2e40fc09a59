/*
 * Fits one peak at a time between two marks set with the graphics cursor. RunPeakShaper asks for
 * an input and a report file, FindPeakInput tells spectrum formats from plot files, and the
 * matching Choose function hands columns of x and y to a callback that runs FitCursorPeak. That
 * draws the data and starts CursorFits, where two marks lead to start values, a least-squares fit,
 * the drawn curve with its residuals and, if accepted, lines in the report. PeakShaperCursor lives
 * for the whole run and carries the cursor position and the count of saved fits.
 */
#include "UsefulPlot/PeakShaper.h"

#include "UsefulPlot/PlotFrame.h"
#include "fileio_WIN/DataFormats.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace {
// Shared by the opening test, the keyword search and the column reader, so each has to close it
// before the next one opens it.
constexpr int kInputUnit = 3;
constexpr std::string_view kRefusal = " This is a hardcopy device, please select another device";
constexpr std::size_t kCaptionLength = 80;

// Height of a character of size 1 as a fraction of the 800 x 600 view surface (1/40 of the
// shorter side), across and up.
constexpr float kCharacterAcross = 15.0f / 800.0f;
constexpr float kCharacterUp = 15.0f / 600.0f;
constexpr float kMessageAt = 0.02f;

std::span<const float> First(const std::vector<float>& v, int n)
{
    return std::span<const float>(v).first(static_cast<std::size_t>(std::max(n, 0)));
}

// The one-line message below the plot. It is erased by filling its box in the background
// colour: text drawn again in colour 0 leaves the edges of its letters behind.
class PlotMessage {
public:
    PlotMessage(float tx, float ty, std::string_view first) : tx_(tx), ty_(ty), shown_(first) {}

    // Erases before it writes, using the length of the text shown last. The viewport and window
    // are saved first and put back before the new text, because tx_ and ty_ are in the plot's own
    // coordinates.
    void Show(std::string_view text)
    {
        Graphics& graphics = CurrentGraphics();
        const WindowLimits viewport = graphics.QueryViewport(0);
        const WindowLimits window = graphics.QueryWindow();
        // The box lies outside the viewport, where fills are clipped: draw it on the whole surface.
        graphics.SetViewport(0.0f, 1.0f, 0.0f, 1.0f);
        graphics.SetWindow(0.0f, 1.0f, 0.0f, 1.0f);
        graphics.SetColourIndex(0);
        // A message of 30 characters is cleared up to 0.02 + 0.01875 * 31 = 0.601 across, one
        // character more than its length, and the box is 0.05 high.
        const float right = std::min(1.0f, kMessageAt + kCharacterAcross * static_cast<float>(shown_.size() + 1));
        graphics.Rectangle(0.0f, right, 0.0f, kMessageAt + 1.2f * kCharacterUp);
        graphics.SetViewport(viewport.x1, viewport.x2, viewport.y1, viewport.y2);
        graphics.SetWindow(window.x1, window.x2, window.y1, window.y2);
        graphics.SetColourIndex(1);
        shown_ = std::string(text);
        graphics.Text(tx_, ty_, 0.0f, 0.0f, shown_);
    }

private:
    float tx_, ty_;
    std::string shown_;
};

struct DataLimits {
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// The page: spectrum in its frame; returns the point at 0.02, 0.02 of the view surface in
// the window's coordinates, where messages are written.
std::pair<float, float> DrawSpectrum(const std::vector<float>& x, const std::vector<float>& y, int n,
                                     const WindowLimits& window)
{
    Graphics& graphics = CurrentGraphics();
    TileWindows();
    graphics.Page();
    graphics.SetViewport(0.1f, 0.9f, 0.1f, 0.9f);
    graphics.SetWindow(window.x1, window.x2, window.y1, window.y2);
    graphics.Box("BCNST", 0.0f, 0, "BCNST", 0.0f, 0);
    graphics.Line(First(x, n), First(y, n));
    const WindowLimits w = graphics.QueryWindow();
    // The viewport starts at 0.1 and spans 0.8 of the surface, so 0.08 before its edge is 0.02.
    // With a window from 0 to 10 that is x = -1.
    return {w.x1 - 0.08f * (w.x2 - w.x1) / 0.8f, w.y1 - 0.08f * (w.y2 - w.y1) / 0.8f};
}

void WriteLimits(std::string_view text, float a, float b, float c, float d)
{
    WriteFormatted(kScreenUnit, "(1X,A,4F8.3)", text, a, b, c, d);
}

bool HasBlockKeyword(std::string_view line)
{
    return line.find("CURVES") != std::string_view::npos || line.find("PLOTS") != std::string_view::npos;
}

std::string Caption(const std::string& line)
{
    return std::string(Trimmed(std::string_view(line).substr(0, std::min(line.size(), kCaptionLength))));
}

// One mark-and-fit session on the current plot.
class CursorFits {
public:
    // Keeps references to the data, the cursor and the message, which have to outlive the object;
    // FitCursorPeak builds and runs it in one statement.
    CursorFits(std::vector<float>& x, std::vector<float>& y, int n, bool background, float constant, int reportUnit,
               int stepLimit, PeakShaperCursor& cursor, PlotMessage& message)
        : x_(x), y_(y), n_(n), background_(background), constant_(constant), reportUnit_(reportUnit),
          stepLimit_(stepLimit), cursor_(cursor), message_(message)
    {
    }

    // Loops over key presses until E or a failing cursor. The left mark can be set again with 1 as
    // often as wanted, while 2 counts once there is a left mark at or before it and is ignored
    // otherwise.
    void Run()
    {
        Graphics& graphics = CurrentGraphics();
        graphics.Select(PlotFrame().screenDevice);
        bool marked = false;
        float leftX = 0, leftY = 0;
        message_.Show(kMarkLeft);
        while (true) {
            CursorRead read;
            // A device without a cursor ends the marking as E would.
            if (!ReadCursor(read) || read.key == 'E' || read.key == 'e') {
                windowed::FocusUnit(0);
                return;
            }
            if (read.key == '1') {
                leftX = read.x;
                leftY = read.y;
                marked = true;
                message_.Show(kMarkRight);
            } else if (read.key == '2' && marked && read.x >= leftX) {
                // The mark is used up whatever becomes of the fit, so the next one needs a fresh
                // left mark.
                marked = false;
                FitBetween(leftX, leftY, read.x, read.y);
            }
        }
    }

private:
    // The position is remembered so that the next read starts where the user left the cursor; a
    // failed read leaves it alone.
    bool ReadCursor(CursorRead& read)
    {
        read = CurrentGraphics().Cursor(cursor_.x, cursor_.y);
        if (!read.ok) return false;
        cursor_.x = read.x;
        cursor_.y = read.y;
        return true;
    }

    void FitBetween(float leftX, float leftY, float rightX, float rightY)
    {
        const std::span<const float> x = First(x_, n_), y = First(y_, n_);
        const FitRange range = MarkedRange(x, leftX, rightX);
        WriteFormatted(kScreenUnit, "(A)", kFittingLine);
        const FreeParameters free = PeakFreeParameters(background_);
        // There must be at least as many points as varied parameters: 5 with a background, 3
        // without.
        if (range.count() < free.free) {
            WriteFormatted(kScreenUnit, "(1X,A,I0,A,I0,A)", "Only ", range.count(),
                           " points lie between the marks; the fit needs at least ", free.free, ": no fit");
            return;
        }
        PeakParameters start;
        // The lower of the two marks serves as the level the peak stands on, so their heights
        // matter as well as their x.
        if (!PeakStartValues(x, y, range, std::min(leftY, rightY), background_, constant_, start)) {
            WriteFree(kScreenUnit, "No width at half height between the marks: no fit");
            return;
        }
        const PeakFit fit = FitPeakBetweenMarks(x, y, range, background_, start, stepLimit_);
        switch (fit.outcome) {
        case PeakFitOutcome::NotSettled:
            WriteFormatted(kScreenUnit, "(1X,A30,1X,I4,1X,A)", " Can not find a solution after", stepLimit_,
                           "loops");
            return;
        case PeakFitOutcome::Singular:
            WriteFree(kScreenUnit, "Can not find a solution: the fit matrix is singular");
            return;
        case PeakFitOutcome::NotFinite:
            WriteFree(kScreenUnit, "Can not find a solution: the fit gives no finite positive width");
            return;
        case PeakFitOutcome::Fitted:
            break;
        }
        Show(fit, range, leftX, rightX);
        const std::vector<std::string> lines = FitReportLines(fit);
        // The fitting line is on the screen already, written as the fit began.
        for (std::size_t k = 1; k < lines.size(); ++k) WriteLine(kScreenUnit, lines[k]);
        message_.Show(kSaveQuestion);
        CursorRead read;
        // Keys other than y and n are passed over, and a cursor that fails counts as no.
        while (ReadCursor(read)) {
            if (read.key == 'y' || read.key == 'Y') {
                WriteLine(reportUnit_, "");
                for (const std::string& line : lines) WriteLine(reportUnit_, line);
                // RunPeakShaper compares this count to learn whether fits were accepted when the
                // run ends early.
                ++cursor_.savedFits;
                break;
            }
            if (read.key == 'n' || read.key == 'N') break;
        }
        message_.Show(kMarkLeft);
    }

    void Show(const PeakFit& fit, FitRange range, float leftX, float rightX)
    {
        Graphics& graphics = CurrentGraphics();
        const PeakParameters parameters = fit.parameters;
        graphics.SetColourIndex(4);
        graphics.FunctionOfX([parameters](float v) { return EvaluatePeak(parameters, v); }, 200, leftX, rightX);
        const auto from = static_cast<std::size_t>(range.first), count = static_cast<std::size_t>(range.count());
        std::vector<float> residuals(count);
        // Measured minus fitted value, so a good fit lies close to zero. The range indexes the
        // full arrays while residuals starts at 0, hence from + i.
        for (std::size_t i = 0; i < count; ++i)
            residuals[i] = y_[from + i] - EvaluatePeak(parameters, x_[from + i]);
        graphics.SetColourIndex(3);
        graphics.Line(std::span<const float>(x_).subspan(from, count), residuals);
        graphics.SetColourIndex(1);
    }

    std::vector<float>& x_;
    std::vector<float>& y_;
    int n_;
    bool background_;
    float constant_;
    int reportUnit_;
    int stepLimit_;
    PeakShaperCursor& cursor_;
    PlotMessage& message_;
};
}  // namespace

// Needs x in ascending order. Both ends are the first point at or beyond their mark, or the last
// point if there is none: x = 0, 1, 2, 3, 4 with marks 0.5 and 2.5 gives first = 1 and last = 3,
// so the end point may lie past the right mark.
FitRange MarkedRange(std::span<const float> x, float left, float right)
{
    const int n = static_cast<int>(x.size());
    FitRange range;
    while (range.first < n - 1 && !(x[static_cast<std::size_t>(range.first)] >= left)) ++range.first;
    range.last = range.first;
    while (range.last < n - 1 && !(x[static_cast<std::size_t>(range.last)] >= right)) ++range.last;
    return range;
}

// Estimates the start of the fit from the highest point and its width at half height. Returns
// false when that width is zero or too small for a finite k, for instance if the range is a single
// point; start is filled in either way, so the caller must look at the result.
bool PeakStartValues(std::span<const float> x, std::span<const float> y, FitRange range, float base,
                     bool background, float constant, PeakParameters& start)
{
    auto above = [&](int i) { return y[static_cast<std::size_t>(i)] - base; };
    int peak = range.first;
    for (int i = range.first + 1; i <= range.last; ++i)
        if (above(i) > above(peak)) peak = i;
    const float height = above(peak);
    const float half = height / 2.0f;
    // Each side walks outward to the first point below half height or to the edge of the range.
    // Heights 0, 2, 6, 10, 6, 2, 0 at x = 0 to 6 have half = 5, stop at x = 1 and 5 and give a
    // width of 4.
    int left = peak, right = peak;
    while (left > range.first && above(left) >= half) --left;
    while (right < range.last && above(right) >= half) ++right;
    const float width = x[static_cast<std::size_t>(right)] - x[static_cast<std::size_t>(left)];
    // 2.7725887 is 4 ln 2, which makes exp(-k d^2) one half at d = width / 2. A width of 4 gives k
    // = 0.173.
    const float k = 2.7725887f / (width * width);
    // The order is that of the report, A, B, C, then k where the report has sigma, then x0.
    start.p = {background ? base : constant, 0.0f, height, k, x[static_cast<std::size_t>(peak)]};
    return width != 0.0f && std::isfinite(k);
}

// Parameters are numbered from 1, and the leading entries of the list, as many as the count says,
// are varied. Without a background those are 3, 4 and 5, so 1 and 2 stay at the constant and at 0.
FreeParameters PeakFreeParameters(bool background)
{
    if (background) return {{1, 2, 3, 4, 5}, 5};
    return {{3, 4, 5, 1, 2}, 3};
}

PeakFit FitPeakBetweenMarks(std::span<const float> x, std::span<const float> y, FitRange range, bool background,
                            const PeakParameters& start, int stepLimit)
{
    FreeParameters free = PeakFreeParameters(background);
    const auto from = static_cast<std::size_t>(range.first), count = static_cast<std::size_t>(range.count());
    const std::vector<float> sigma(count, 1.0f);
    PeakFit result;
    result.parameters = start;
    MarquardtFit fit(PlainModel(PeakModel), PeakFitOptions());
    const FitSettling settling =
        SettleFit(fit, {x.subspan(from, count), y.subspan(from, count), sigma}, result.parameters.p, free.list,
                  free.free, stepLimit);
    result.iterations = settling.calls;
    result.chisq = settling.chisq;
    // A positive p[3] is required because PeakSigma takes the root of it.
    const bool finite = std::all_of(result.parameters.p.begin(), result.parameters.p.end(),
                                    [](float v) { return std::isfinite(v); }) &&
                        std::isfinite(result.chisq) && result.parameters.p[3] > 0.0f &&
                        std::isfinite(PeakSigma(result.parameters));
    // The order matters: a fit that did not end as Done is reported as singular even if its
    // parameters are also unsettled or not finite.
    if (settling.status != FitStatus::Done)
        result.outcome = PeakFitOutcome::Singular;
    else if (!settling.settled)
        result.outcome = PeakFitOutcome::NotSettled;
    else if (!finite)
        result.outcome = PeakFitOutcome::NotFinite;
    return result;
}

// Follows from exp(-k d^2) = exp(-d^2 / (2 sigma^2)): k = 2 gives sigma = 0.5. k must be positive.
float PeakSigma(const PeakParameters& parameters) { return 1.0f / std::sqrt(2.0f * parameters.p[3]); }

std::vector<std::string> FitReportLines(const PeakFit& fit)
{
    // The fitting line has to stay first, because CursorFits skips entry 0 on the screen but
    // writes it to the report. p[3] appears as sigma.
    const auto& p = fit.parameters.p;
    return {std::string(kFittingLine),
            FormatToString("(A,I4,A,G14.5)", " Iterations: ", fit.iterations, " chi^2: ", fit.chisq),
            FormatToString("(1X,A,G14.5)", "A     = ", p[0]),
            FormatToString("(1X,A,G14.5)", "B     = ", p[1]),
            FormatToString("(1X,A,G14.5)", "C     = ", p[2]),
            FormatToString("(1X,A,G14.5)", "x0    = ", p[4]),
            FormatToString("(1X,A,G14.5)", "sigma = ", PeakSigma(fit.parameters))};
}

// Draws the data, lets the user settle the limits and the kind of background, then hands over to
// the marking. n is the caller's own variable and is left at the trimmed count.
void FitCursorPeak(std::vector<float>& x, std::vector<float>& y, int& n, int reportUnit, PeakShaperCursor& cursor,
                   int stepLimit)
{
    n = std::min<int>(n, static_cast<int>(std::min(x.size(), y.size())));
    // Starting from the first value instead of 0 gives the true maximum for data that lie wholly
    // below zero.
    float ymax = n > 0 ? y.front() : 0.0f;
    if (n > 0) MaxAndTrim(x, y, n, ymax);
    if (n < 1) {
        WriteFree(kScreenUnit, "No point has a positive x: nothing to plot");
        return;
    }
    const auto count = static_cast<std::size_t>(n);
    DataLimits data{x.front(), x[count - 1], ymax, ymax};
    for (std::size_t i = 0; i < count; ++i) data.ymin = std::min(data.ymin, y[i]);
    const float dx = 0.05f * (data.xmax - data.xmin), dy = 0.05f * (data.ymax - data.ymin);
    WindowLimits window{data.xmin - dx, data.xmax + dx, data.ymin - dy, data.ymax + dy};
    // Data that are all equal in y, or a single point, would otherwise give a window of no extent.
    WidenEmptyWindow(window);

    auto [tx, ty] = DrawSpectrum(x, y, n, window);
    const DialogueChannels keyboard;
    while (true) {
        WriteLimits("Data limits are             : ", data.xmin, data.xmax, data.ymin, data.ymax);
        WriteLimits("Current plotting limits are : ", window.x1, window.x2, window.y1, window.y2);
        windowed::FocusUnit(0);
        bool change = false;
        Ask(keyboard, "Change limits? [T/F] > ", change);
        if (!change) break;
        window = AskDrawableLimits(keyboard, "New limits > ");
        // The message point is in window coordinates, so new limits move it.
        std::tie(tx, ty) = DrawSpectrum(x, y, n, window);
    }
    bool background = false;
    Ask(keyboard, "Fit a linear background [T/F] > ", background);
    float constant = 0;
    // Asked for when no background is fitted, since the constant is then held fixed instead of
    // being varied.
    if (!background) Ask(keyboard, "Constant to be subtracted > ", constant);

    PlotMessage message(tx, ty, kMarkLeft);
    CursorFits(x, y, n, background, constant, reportUnit, stepLimit, cursor, message).Run();
}

// Tries the spectrum formats in turn and takes the first one that reads from block 1 up to a
// regular end of the file; failing that, it looks for a plot file's keyword. Blocks are counted by
// reading one too many: if block 4 is missing, there are 3.
PeakInput FindPeakInput(const std::string& name)
{
    for (const char* word : {"DATA", "TEXT", "GENIE"}) {
        for (int block = 1;; ++block) {
            Spectrum spectrum;
            std::string format = word;
            int status = 0;
            ReadSpectrum(spectrum, name, block, format, status);
            // A short text file of any kind reads as one TEXT block of no points.
            if (status == kSpectrumDone && block == 1 && spectrum.n < 1) break;
            if (status == kSpectrumDone) continue;
            if (status == kSpectrumNoBlock && block > 1) return {PeakInput::Kind::Spectra, word, block - 1};
            break;
        }
    }
    PeakInput input;
    if (OpenRead(kInputUnit, name, "") != 0) return input;
    std::string line;
    while (ReadLine(kInputUnit, line) == 0)
        if (HasBlockKeyword(line)) {
            input.kind = PeakInput::Kind::PlotFile;
            break;
        }
    CloseUnit(kInputUnit);
    return input;
}

// Reads a block anew each time it is chosen and hands out copies, so the callback can change x, y
// and n freely. A lone block is used once without a question; otherwise the question returns after
// each fit until 0 is given.
void ChooseSpectrumBlocks(const std::string& name, const PeakInput& input, const PeakSpectrumUser& use)
{
    auto readAndUse = [&](int block) {
        Spectrum spectrum;
        std::string format = input.format;
        int status = 0;
        ReadSpectrum(spectrum, name, block, format, status);
        if (status != kSpectrumDone || spectrum.n < 0 || spectrum.x.size() < static_cast<std::size_t>(spectrum.n) ||
            spectrum.y.size() < static_cast<std::size_t>(spectrum.n)) {
            WriteFree(kScreenUnit, "Cannot read block " + std::to_string(block) + " of " + name);
            return;
        }
        int n = spectrum.n;
        std::vector<float> x(spectrum.x.begin(), spectrum.x.begin() + n), y(spectrum.y.begin(), spectrum.y.begin() + n);
        use(x, y, n);
    };
    if (input.blocks <= 1) {
        readAndUse(1);
        return;
    }
    const DialogueChannels keyboard;
    while (true) {
        int block = -1;
        do {
            WriteFormatted(kScreenUnit, "(1X,A,I3,A)", "File consists of ", input.blocks, " blocks");
            Ask(keyboard, "Select block (0 for skip) > ", block);
        } while (block < 0 || block > input.blocks);
        if (block == 0) return;
        readAndUse(block);
    }
}

// Walks forward through the file, stopping at each keyword line it meets to offer that block's
// columns. It returns at the end of the file or at the first block it cannot read.
void ChoosePlotFileColumns(const std::string& name, const PeakSpectrumUser& use)
{
    if (OpenRead(kInputUnit, name, "") != 0) {
        WriteFree(kScreenUnit, "Cannot open the file " + name);
        return;
    }
    // Closes the unit on every way out, including a ProgramEnd thrown from the callback.
    struct Closer {
        ~Closer() { CloseUnit(kInputUnit); }
    } closer;
    std::error_code error;
    const auto fileSize = static_cast<long long>(std::filesystem::file_size(UnitPath(kInputUnit), error));

    long long lines = 0;  // lines read from the start of the file
    // Both next and supply add to lines, because the rewind below depends on an exact count
    // whichever of them reads.
    auto next = [&](std::string& line) {
        if (ReadLine(kInputUnit, line) != 0) return false;
        ++lines;
        return true;
    };
    const LineSupplier supply = [&](std::string_view& line) {
        std::string_view view;
        const int status = ReadLineView(kInputUnit, view);
        if (status == 0) {
            ++lines;
            line = view;
        }
        return status;
    };

    std::string current, second, previous, beforePrevious;
    if (!next(current)) return;
    next(second);  // the second line is never looked at for a keyword
    const DialogueChannels keyboard;
    for (int block = 1;; ++block) {
        while (!HasBlockKeyword(current)) {
            // Keeps the two lines above the current one, which are shown as the block's captions
            // when the keyword turns up.
            beforePrevious = std::move(previous);
            previous = std::move(current);
            if (!next(current)) return;
        }
        current.clear();  // stands for the keyword line from now on, and holds no keyword
        WriteFormatted(kScreenUnit, "(1X,A)", Caption(beforePrevious));
        WriteFormatted(kScreenUnit, "(1X,A)", Caption(previous));
        int rows = 0, columns = 0;
        if (ReadFreeTargetsFromLines(supply, MakeReadTargets(rows, columns)) != 0) {
            WriteFree(kScreenUnit, "Cannot read the counts of rows and columns of block " + std::to_string(block) +
                                       " in " + name);
            return;
        }
        // Each row holds its x and the columns' values, one character and a separator each at least.
        if (rows < 0 || columns < 1 || static_cast<long long>(rows) * (static_cast<long long>(columns) + 1) > fileSize) {
            WriteFree(kScreenUnit, "Block " + std::to_string(block) + " in " + name + " claims " +
                                       std::to_string(rows) + " rows of " + std::to_string(columns) +
                                       " columns, more than the file holds");
            return;
        }
        const long long header = lines;
        bool rowsRead = false;
        while (true) {
            WriteFormatted(kScreenUnit, "(1X,A,1X,I2,1X,A,1X,I2,1X,A)", "Block", block, "consists of", columns,
                           "columns");
            int column = 0;
            Ask(keyboard, "Select column (0 for skip) > ", column);
            if (column == 0) break;
            if (column < 0 || column > columns) {
                WriteFree(kScreenUnit, "Not a valid column");
                continue;
            }
            // A second column needs the same rows again: with header = 12 the file is rewound and
            // 12 lines are skipped. The first column finds the file already in place.
            if (rowsRead) {
                RewindUnit(kInputUnit);
                SkipLines(kInputUnit, static_cast<std::size_t>(header));
                lines = header;
            }
            std::vector<float> x(static_cast<std::size_t>(rows)), y(static_cast<std::size_t>(rows));
            std::vector<float> values(static_cast<std::size_t>(columns));
            for (int i = 0; i < rows; ++i) {
                float rowX = 0;
                if (ReadFreeTargetsFromLines(supply, MakeReadTargets(rowX, values)) != 0) {
                    WriteFree(kScreenUnit, "Cannot read row " + std::to_string(i + 1) + " of block " +
                                               std::to_string(block) + " in " + name);
                    return;
                }
                x[static_cast<std::size_t>(i)] = rowX;
                y[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(column - 1)];
            }
            rowsRead = true;
            use(x, y, rows);
        }
    }
}

namespace {
// Compares the files themselves, so two spellings of one path count as the same. If the report
// does not exist yet, equivalent returns false instead of throwing, which is the wanted answer.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    const std::string existing = ResolveExistingPath(SystemPath(b));
    return !existing.empty() && std::filesystem::equivalent(SystemPath(a), existing, error);
}
}  // namespace

void RunPeakShaper()
{
    PlotSession session;
    StartPlotProgram("PeakShaper", "1.0", false, true);
    const int screen = OpenScreenDevice(kRefusal);
    SwapScreenColours(screen);
    CurrentGraphics().AskBeforePage(false);

    const DialogueChannels keyboard;
    constexpr std::size_t kWholeLine = std::numeric_limits<std::size_t>::max();
    PeakShaperCursor cursor;
    while (true) {
        windowed::FocusUnit(0);
        const std::string name = AskText(keyboard, "Input file (0 to quit) > ", kWholeLine);
        if (!name.empty() && name.front() == '0') EndPlotProgram(" ");
        // A test that the file can be opened; the unit is released at once for the readers that
        // follow.
        if (const int status = OpenRead(kInputUnit, name, ""); status != 0) {
            WriteFree(kScreenUnit, (IsNoSuchFile(status) ? "No such file " : "Cannot read the file ") + name);
            continue;
        }
        CloseUnit(kInputUnit);

        std::string report;
        while (true) {
            report = AddExtension(AskText(keyboard, "Parameter output filename [.dat] > ", kWholeLine), "dat");
            if (!SameFile(report, name)) break;
            WriteFree(kScreenUnit, "The report " + report + " would replace the input file; give another name");
        }

        // Comes before the report is created, so an unusable input leaves an existing report as it
        // was.
        const PeakInput input = FindPeakInput(name);
        if (input.kind == PeakInput::Kind::None) {
            WriteFree(kScreenUnit, "The file " + name + " is in no spectrum format and holds no CURVES or PLOTS line");
            continue;
        }
        if (OpenWrite(kReportUnit, report, "") != 0) {
            WriteFree(kScreenUnit, "Cannot create the report file " + report);
            continue;
        }

        const int savedBefore = cursor.savedFits;
        const PeakSpectrumUser fit = [&](std::vector<float>& x, std::vector<float>& y, int& n) {
            FitCursorPeak(x, y, n, kReportUnit, cursor);
        };
        try {
            if (input.kind == PeakInput::Kind::Spectra)
                ChooseSpectrumBlocks(name, input, fit);
            else
                ChoosePlotFileColumns(name, fit);
        } catch (const ProgramEnd&) {
            // The fits accepted so far are kept when the run ends before the file is done.
            if (cursor.savedFits > savedBefore) CloseUnit(kReportUnit);
            throw;
        }
        CloseUnit(kReportUnit);
    }
}
