/*
 * Converts the first column of a two-column data file to or from Q, optionally rebins the result
 * onto an even grid, and writes it as a new column file. The questions, the two conversion
 * functions and the order and grid switches all come from the QConversion, so one routine serves
 * different conversions. The dialogue comes first, then reading, converting, dropping undefined
 * points, reversing, rebinning and writing. From the conversion on, x and y are changed together,
 * because they are paired by index.
 */
#include "UsefulData/ConvertToQ.h"

#include "UsefulData/ColumnFile.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"
#include "reduction/Rebin.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMaxPoints = 10000;
void Say(std::string_view line) { WriteFormatted(kScreenUnit, "(1X,A)", line); }
}  // namespace

void RunQConversion(const QConversion& c)
{
    DialogueChannels dialogue;  // the keyboard
    const std::string input = AskFile(dialogue, c.inputQuestion);
    const std::string output = AskFile(dialogue, c.outputQuestion);
    c.askConstants();
    bool toQ = true;
    Ask(dialogue, c.directionQuestion, toQ);
    float zero = 0;
    if (toQ) Ask(dialogue, c.zeroQuestion, zero);
    float step = 0;
    Ask(dialogue, "Rebin step [0 -> no rebin] > ", step);
    if (!std::isfinite(zero) || !std::isfinite(step)) ErrorStop("The zero point and the step must be finite numbers");

    const ColumnFile data = ReadColumnFile(input, ".dat", 2, kMaxPoints, "Sorry, too many points in indata");
    std::vector<float> x, y;
    int dropped = 0;
    for (const auto& row : data.rows) {
        const double v = toQ ? c.forward(row[0], zero) : c.backward(row[0]);
        // The y value is skipped along with its x, so the two vectors keep equal lengths.
        if (!std::isfinite(v)) {
            ++dropped;
            continue;
        }
        x.push_back(static_cast<float>(v));
        y.push_back(row[1]);
    }
    // Needed when the conversion falls as its argument rises: the grid limits below take front()
    // as the lowest x and back() as the highest.
    if (c.reverseOrder) {
        std::reverse(x.begin(), x.end());
        std::reverse(y.begin(), y.end());
    }
    if (dropped > 0) Say(std::to_string(dropped) + " points without a defined result were left out");
    int n = static_cast<int>(x.size());
    if (step > 0 && n > 0) {
        // Grid points are whole multiples of the step. With x from 1.2 to 3.1 and step 0.5, i1 is
        // 2 + 1 = 3 and i2 is 6, giving m = 4 points: 1.5, 2.0, 2.5 and 3.0.
        const int i1 = static_cast<int>(x.front() / step) + 1;
        const int i2 = static_cast<int>(x.back() / step);
        int m = i2 - i1 + 1;
        if (m < 1) ErrorStop("The rebin step leaves no grid point between the first and the last x");
        if (m > kMaxPoints) {
            if (c.stopOnLargeGrid) ErrorStop("Sorry, too many points in outdata");
            Say("Sorry, too many points in outdata");
            Say("No. of points has been reduced");
            m = kMaxPoints;
        }
        std::vector<float> grid(static_cast<std::size_t>(m)), newY(grid.size()), newE(grid.size());
        for (int k = 0; k < m; ++k) grid[k] = static_cast<float>(i1 + k) * step;
        const std::vector<float> e(x.size(), 0.0f);
        bool histogram = false;
        REBIN_DATA(x, y, e, n, false, grid, newY, newE, m, histogram);
        x.assign(grid.begin(), grid.begin() + m);
        y.assign(newY.begin(), newY.begin() + m);
        n = m;
    }
    const int unit = StartColumnFile(output, ".dat", n, data.title);
    for (int i = 0; i < n; ++i) WriteFree(unit, x[i], y[i]);
    CloseUnit(unit);
}
