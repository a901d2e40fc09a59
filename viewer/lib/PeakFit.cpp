/*
 * Fits a Gaussian peak on a background to the part of a curve that the user marks with the
 * graphics cursor. FitPeak draws the curve, asks its questions on the keyboard, and then loops
 * over pairs of marks. PeakStartValues turns a pair into a point range and first parameters, which
 * FitMarkedPeak refines. Parameters travel in one array as A, B, C, k and x0, where k stands for 1
 * / (2 sigma^2). GraphicsPrompt keeps the current instruction on the plot, and accepted fits go to
 * a file that stays open for the whole loop.
 */
#include "viewer/PeakFit.h"

#include "config/LeastSquares.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"
#include "platform/Graphics.h"
#include "viewer/CommandLine.h"
#include "viewer/Curves.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {
constexpr std::string_view kFitLine = "Fitting f=A+B*x+C*exp(-0.5*[(x-x0)/sigma]^2)";

// Fills up with blanks to width; longer text is not cut.
std::string Padded(std::string_view text, std::size_t width)
{
    std::string padded(text);
    padded.resize(std::max(width, padded.size()), ' ');
    return padded;
}
}  // namespace

// Expects x in ascending order. Each mark moves to the first point at or beyond it: with x = 0, 1,
// 2 and so on, marks at 1.5 and 4.5 give points 3 and 6, counted from 1. The height and position
// come from the highest point in that range, and the width from the walk to half height on both
// sides. On failure problem holds the reason and ok is not set.
PeakStart PeakStartValues(std::span<const float> x, std::span<const float> y, float xl, float yl, float xr, float yr,
                          bool linearBackground, float constant)
{
    PeakStart start;
    const int n = static_cast<int>(std::min(x.size(), y.size()));
    const auto X = [&](int i) { return x[static_cast<std::size_t>(i - 1)]; };
    const auto Y = [&](int i) { return y[static_cast<std::size_t>(i - 1)]; };
    // The searches stop at the data's ends.
    int i1 = 1;
    while (i1 <= n && X(i1) < xl) ++i1;
    int i2 = i1;
    while (i2 <= n && X(i2) < xr) ++i2;
    if (i1 > n || i2 > n) {
        start.problem = "Marks outside the curve's x range";
        return start;
    }
    // The number of parameters to fit, which is also the least number of points accepted.
    const int free = linearBackground ? 5 : 3;
    if (i2 - i1 + 1 < free) {
        start.problem = "Too few points between the marks for the fit";
        return start;
    }
    // The lower of the two marked heights serves as the background level for the height and width
    // estimates.
    const float base = std::min(yl, yr);
    int imax = i1;
    // The comparison is strict, so the first of several equal maxima is kept.
    for (int i = i1; i <= i2; ++i)
        if (Y(i) - base > Y(imax) - base) imax = i;
    const float h = Y(imax) - base;
    const float half = h / 2;
    // The walks may pass the marks and stop at the first point below half height or at the curve's
    // end.
    int left = imax;
    while (left > 1 && Y(left) - base >= half) --left;
    int right = imax;
    while (right < n && Y(right) - base >= half) ++right;
    const float fwhm = X(right) - X(left);
    // This is 4 ln 2 / fwhm^2, which makes exp(-k d^2) one half at d = fwhm / 2. A width of 2
    // gives k = 0.693, and exp(-0.693 * 1) is 0.5.
    const float k = 2.7725887f / (fwhm * fwhm);
    // A width of zero or NaN is refused, and so is one so small that its square makes k infinite.
    if (!(fwhm > 0) || !std::isfinite(k)) {
        start.problem = "No peak width between the marks";
        return start;
    }
    start.ok = true;
    start.i1 = i1;
    start.i2 = i2;
    start.a = {linearBackground ? base : constant, 0.0f, h, k, X(imax)};
    return start;
}

// Needs a start whose ok is set, because the point range is used without a check. The result
// carries the parameters and chi^2 even if the fit failed, so callers have to look at fitted
// first.
PeakResult FitMarkedPeak(std::span<const float> x, std::span<const float> y, const PeakStart& start,
                         bool linearBackground)
{
    PeakResult result;
    // The point numbers count from 1 and include both ends, so 3 to 6 becomes offset 2 and count
    // 4.
    const auto first = static_cast<std::size_t>(start.i1 - 1);
    const auto count = static_cast<std::size_t>(start.i2 - start.i1 + 1);
    const std::vector<float> weights(count, 1.0f);
    const FitData data{x.subspan(first, count), y.subspan(first, count), weights};
    std::array<float, 5> a = start.a;
    // The numbers of the parameters to vary come first and mfit says how many of them there are.
    // With a constant background C, k and x0 vary, while A and B keep their start values.
    std::array<int, 5> list = linearBackground ? std::array<int, 5>{1, 2, 3, 4, 5} : std::array<int, 5>{3, 4, 5, 1, 2};
    const int mfit = linearBackground ? 5 : 3;
    MarquardtFit fit(PlainModel(PeakModel), ViewerFitOptions());
    const FitSettling settling = SettleFit(fit, data, a, list, mfit, kPeakFitCallLimit);
    result.iterations = settling.calls;
    result.chisq = settling.chisq;
    result.a = a;
    if (settling.status != FitStatus::Done) return result;
    if (!settling.settled) {
        WriteLine(kScreenUnit, FormatToString("(1X,A,1X,I4,1X,A)", " Can not find a solution after",
                                              kPeakFitCallLimit - 1, "loops"));
        return result;
    }
    result.fitted = true;
    // Turns k back into the usual width: k = 0.693 gives sigma = 0.849.
    result.sigma = 1.0f / std::sqrt(2.0f * a[3]);
    return result;
}

// Leaves out k and prints sigma in its place, to match the formula in kFitLine. FitPeak uses the
// same lines for the screen and the file.
std::vector<std::string> PeakResultLines(const PeakResult& r)
{
    return {FormatToString("(A,I4,A,G14.5)", " Iterations: ", r.iterations, " chi^2: ", r.chisq),
            FormatToString("(1X,A,G14.5)", "A     = ", r.a[0]),
            FormatToString("(1X,A,G14.5)", "B     = ", r.a[1]),
            FormatToString("(1X,A,G14.5)", "C     = ", r.a[2]),
            FormatToString("(1X,A,G14.5)", "x0    = ", r.a[4]),
            FormatToString("(1X,A,G14.5)", "sigma = ", r.sigma)};
}

namespace {
// The question ends without a line break, so it has to be flushed before the read. At the end of
// input the line is finished and false is returned, which callers take as giving up.
bool AskLine(std::string_view question, std::string& answer)
{
    WriteText(kScreenUnit, " " + std::string(question));
    FlushUnit(kScreenUnit);
    if (ReadLine(kKeyboardUnit, answer) != 0) {
        WriteLine(kScreenUnit, "");
        return false;
    }
    return true;
}

// T/F questions are asked again until the answer reads as a logical value.
bool AskLogical(std::string_view question, bool& value)
{
    std::string answer;
    while (AskLine(question, answer)) {
        // Leading dots are dropped, so ".true." reads as T just as "t" does.
        std::string word(Trimmed(answer));
        ToUpper(word);
        while (!word.empty() && word.front() == '.') word.erase(0, 1);
        if (!word.empty() && (word.front() == 'T' || word.front() == 'F')) {
            value = word.front() == 'T';
            return true;
        }
    }
    return false;
}

// Asks again after an empty line, unreadable text or a number that is not finite. value changes
// only when true is returned.
bool AskNumber(std::string_view question, float& value)
{
    std::string answer;
    while (AskLine(question, answer)) {
        float read = 0;
        if (!Trimmed(answer).empty() && ReadFreeFromString(answer, read) == 0 && std::isfinite(read)) {
            value = read;
            return true;
        }
    }
    return false;
}

// An empty name matches nothing. The first test needs both files to exist and also sees through
// links; the second compares resolved paths for an output that has not been created yet.
bool SameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty()) return false;
    std::error_code error;
    if (std::filesystem::equivalent(SystemPath(a), SystemPath(b), error)) return true;
    const auto canonical = [](const std::string& name) {
        std::error_code e;
        return std::filesystem::weakly_canonical(SystemPath(name), e);
    };
    return canonical(a) == canonical(b);
}

// letter has to be given in lower case, since the capital is computed from it.
bool IsKey(char key, char letter) { return key == letter || key == static_cast<char>(letter - 'a' + 'A'); }
}  // namespace

// Paints over the previous prompt in the background colour before writing the new one at the same
// place. The caller's viewport and window are put back, because the curves are drawn in them.
void GraphicsPrompt::Show(std::string_view text)
{
    Graphics& graphics = CurrentGraphics();
    if (!shown_.empty()) {
        // giza's box ends at the base line: the descenders lie below it, a third of the
        // height at most; a tenth more all round takes the anti-aliased edges.
        const WindowLimits box = graphics.TextBox(x_, y_, 0, 0, shown_);
        const float height = box.y2 - box.y1, margin = 0.1f * height;
        // The prompt lies outside the viewport, which clips a fill: the fill is made over the
        // whole view surface, with a window that keeps the world coordinates where they are.
        const WindowLimits viewport = graphics.QueryViewport(0), window = graphics.QueryWindow();
        // World units per full surface width. With a viewport from 0.2 to 0.8 and a window from 0
        // to 6 this is 10, so the full-surface window runs from -2 to 8 and world 0 still lies at
        // 0.2.
        const float sx = (window.x2 - window.x1) / (viewport.x2 - viewport.x1);
        const float sy = (window.y2 - window.y1) / (viewport.y2 - viewport.y1);
        graphics.SetViewport(0, 1, 0, 1);
        graphics.SetWindow(window.x1 - viewport.x1 * sx, window.x2 + (1 - viewport.x2) * sx,
                           window.y1 - viewport.y1 * sy, window.y2 + (1 - viewport.y2) * sy);
        graphics.SetColourIndex(scene_.backgroundIndex);
        graphics.Rectangle(box.x1 - margin, box.x2 + margin, box.y1 - 0.4f * height, box.y2 + margin);
        graphics.SetViewport(viewport.x1, viewport.x2, viewport.y1, viewport.y2);
        graphics.SetWindow(window.x1, window.x2, window.y1, window.y2);
    }
    graphics.SetColourIndex(scene_.foregroundIndex);
    // Kept as drawn, so that the next call measures the box of exactly this text.
    shown_ = Padded(text, 50);
    graphics.Text(x_, y_, 0, 0, shown_);
}

// Draws the curve with its frame, then runs the marking dialogue on the screen device. Since the
// first and last x serve as the limits for plotting and marking, x has to ascend. The questions
// come before the file is opened, so giving up at one of them creates no file.
void FitPeak(Scene& scene, std::span<const float> x, std::span<const float> y)
{
    Graphics& graphics = CurrentGraphics();
    const int n = static_cast<int>(std::min(x.size(), y.size()));
    if (n < 1) {
        SceneMessage("The curve has no points");
        return;
    }
    std::array<float, 4> data{x.front(), x[static_cast<std::size_t>(n - 1)], y.front(), y.front()};
    for (int i = 0; i < n; ++i) {
        data[2] = std::min(data[2], y[static_cast<std::size_t>(i)]);
        data[3] = std::max(data[3], y[static_cast<std::size_t>(i)]);
    }
    FillPlotLimits(scene, data);

    graphics.SetViewport(scene.fxmin, scene.fxmax, scene.fymin, scene.fymax);
    graphics.SetWindow(scene.rxmin, scene.rxmax, scene.rymin, scene.rymax);
    graphics.SetColourIndex(scene.foregroundIndex);
    graphics.Box("BCNST", 0, 0, "BCNST", 0, 0);
    graphics.SetColourIndex(scene.foregroundIndex + 1);
    graphics.Line(x.first(static_cast<std::size_t>(n)), y.first(static_cast<std::size_t>(n)));
    graphics.Label(scene.xCaptionText, scene.yCaptionText, scene.titleText);
    const WindowLimits w = graphics.QueryWindow();
    // Places the prompt 8 percent of the surface left of the viewport and, in the next line, below
    // it. For a window from 0 to 10 in a frame from 0.1 to 0.9 the step is 1, so tx is -1, which
    // lies at 0.02 of the surface.
    const float tx = w.x1 - 0.08f * (w.x2 - w.x1) / (scene.fxmax - scene.fxmin);
    const float ty = w.y1 - 0.08f * (w.y2 - w.y1) / (scene.fymax - scene.fymin);

    // Without a cursor the marking below would never end.
    if (scene.screenId > 0) graphics.Select(scene.screenId);
    std::string cursor = scene.screenId > 0 ? graphics.QueryInfo("CURSOR") : std::string();
    ToUpper(cursor);
    if (Trimmed(cursor) != "YES") {
        SceneMessage("RFIT needs the graphics window's cursor");
        return;
    }

    windowed::FocusUnit(0);
    std::string answer;
    if (!AskLine("Parameter output filename [.dat] > ", answer)) return;
    const std::string name(Trimmed(answer.substr(0, std::min<std::size_t>(answer.size(), 120))));
    // Has to be tested before OpenWrite, which would otherwise replace the curve being fitted.
    if (SameFile(NameWithExtension(name, ".dat"), scene.curveName)) {
        SceneMessage("The fit output would replace the curve file " + scene.curveName + "; nothing fitted");
        return;
    }
    bool linear = true;
    float constant = 0;
    if (!AskLogical("Fit a linear background [T/F] > ", linear)) return;
    if (!linear && !AskNumber("Constant to be subtracted > ", constant)) return;
    const int unit = FreeUnit();
    if (OpenWrite(unit, name, ".dat") != 0) {
        SceneMessage("Cannot create the fit output file " + NameWithExtension(name, ".dat"));
        return;
    }

    graphics.Select(scene.screenId);
    GraphicsPrompt prompt(scene, tx, ty);
    prompt.Show("Mark left side of peak and type 1 or E to exit");
    bool leftMarked = false;
    float xl = 0, yl = 0, cx = (w.x1 + w.x2) / 2, cy = (w.y1 + w.y2) / 2;
    // Leave this loop with break and not with return, because the output unit is closed after it.
    while (true) {
        CursorRead read = graphics.Cursor(cx, cy);
        if (!read.ok) {
            SceneMessage("The graphics cursor could not be read; the fit ends");
            break;
        }
        // The next read starts with the cursor where this one left it.
        cx = read.x;
        cy = read.y;
        if (IsKey(read.key, 'e')) break;
        const bool outside = read.x < x.front() || read.x > x[static_cast<std::size_t>(n - 1)];
        if (read.key == '1') {
            if (outside) {
                SceneMessage("Mark outside the curve's x range ignored");
                continue;
            }
            // Typing 1 again before 2 simply replaces the left mark.
            xl = read.x;
            yl = read.y;
            leftMarked = true;
            prompt.Show("Mark right side of peak and type 2 or E to exit");
            continue;
        }
        // A right mark counts only after a left one and not to the left of it; other keys are
        // passed over without a message.
        if (read.key != '2' || !leftMarked || read.x < xl) continue;
        if (outside) {
            SceneMessage("Mark outside the curve's x range ignored");
            continue;
        }
        // The next fit needs a new left mark, whether or not this one succeeds.
        leftMarked = false;
        const float xr = read.x, yr = read.y;
        const PeakStart start = PeakStartValues(x.first(static_cast<std::size_t>(n)), y.first(static_cast<std::size_t>(n)),
                                                xl, yl, xr, yr, linear, constant);
        SceneMessage(kFitLine);
        PeakResult result;
        if (!start.ok) SceneMessage(start.problem);
        else result = FitMarkedPeak(x, y, start, linear);
        if (result.fitted) {
            const std::array<float, 5> a = result.a;
            // The fitted model with k in place of sigma. It copies the parameters and serves both
            // the drawn curve and the differences below.
            const auto value = [a](float at) {
                const float d = at - a[4];
                return a[0] + a[1] * at + a[2] * std::exp(-a[3] * d * d);
            };
            graphics.SetColourIndex(scene.foregroundIndex + 2);
            graphics.FunctionOfX(value, 200, xl, xr);
            std::vector<float> rx, ry;
            // Collects data minus model at the fitted points; these are drawn in the same window
            // and scatter around y = 0 when the fit is good.
            for (int i = start.i1; i <= start.i2; ++i) {
                rx.push_back(x[static_cast<std::size_t>(i - 1)]);
                ry.push_back(y[static_cast<std::size_t>(i - 1)] - value(x[static_cast<std::size_t>(i - 1)]));
            }
            graphics.SetColourIndex(scene.foregroundIndex + 3);
            graphics.Line(rx, ry);
            const std::vector<std::string> lines = PeakResultLines(result);
            for (const std::string& line : lines) WriteLine(kScreenUnit, line);
            prompt.Show("Save this fit: [y/n]");
            bool save = false, answered = false;
            while (!answered) {
                read = graphics.Cursor(cx, cy);
                // This break leaves only the inner loop; the test on answered below then ends the
                // marking too.
                if (!read.ok) break;
                if (IsKey(read.key, 'y') || IsKey(read.key, 'n')) answered = true, save = IsKey(read.key, 'y');
            }
            if (!answered) {
                SceneMessage("The graphics cursor could not be read; the fit ends");
                break;
            }
            // Saved fits follow one another in the same file, with a blank line before each.
            if (save) {
                WriteLine(unit, "");
                WriteLine(unit, " " + std::string(kFitLine));
                for (const std::string& line : lines) WriteLine(unit, line);
            }
        }
        prompt.Show("Mark left side of peak and type 1 or E to exit");
    }
    CloseUnit(unit);
}
