/*
 * Writes the statistics of one position's runs: a table of the runs with totals and averages, then
 * two histogram tables showing how far the detector sums stray from those of the other runs.
 * SumStatistics first picks the runs and detectors in use, then builds a table of
 * monitor-normalised sums and from it a table of percentage deviations, which the histogram tables
 * read by run and then by detector. HistogramOf reduces one line of deviations to counts, mean and
 * spread, and LineTotals gathers those for the closing lines. Values too wide for their columns
 * end the program before they are printed.
 */
#include "reduction/RunStatistics.h"

#include "config/MeanSpread.h"
#include "fileio_WIN/CarriageControl.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <string>

namespace {

// The right part of the column heads, common to both tables; the lower class limits come with
// firstColumns.
constexpr const char* kHistogramLimits = " +0.5  +1.5  +2.5  +oo    Average       RMS";

// NINT: the nearest integer, halves away from zero.
long long Nearest(float x) { return std::llround(x); }

// A value that its column of the run table cannot show stops the run, naming it: the log never
// holds a field of asterisks. The values of each run are checked before they are summed.
[[noreturn]] void StopColumn(const std::string& value, std::string_view column, const std::string& whose,
                             std::string_view descriptor)
{
    ErrorStop("The run log cannot show the " + std::string(column) + " " + value + " of " + whose + " in its column (" +
              std::string(descriptor) + ")");
}

std::string ValueText(float value) { return std::string(Stripped(FreeFormatString(value))); }

// A count shown as the nearest integer in I8 (NaN fails the first test).
void RequireCount(float value, std::string_view column, const std::string& whose)
{
    // The size is tested before rounding, because llround has no defined result for a value beyond
    // the range of long long.
    if (!(std::fabs(value) < 1e9f) || !FitsField("I8", Nearest(value))) StopColumn(ValueText(value), column, whose, "I8");
}

// Covers the table columns that could overflow, in the formats the run rows use; a change of a
// width there must be repeated here.
void RequireRunColumns(const GatherRun& run)
{
    const std::string whose = "run " + std::to_string(run.runNumber);
    if (!FitsField("I8", run.encoder)) StopColumn(std::to_string(run.encoder), "encoder reading", whose, "I8");
    for (const float temperature : run.temperatures)
        if (!FitsField("F7.2", temperature)) StopColumn(ValueText(temperature), "temperature", whose, "F7.2");
    RequireCount(run.monitor, "monitor count", whose);
    RequireCount(run.correctedMonitor, "corrected monitor count", whose);
    RequireCount(run.countTime, "count time", whose);
}

void RequireSum(long long sum, std::string_view column, const std::string& whose)
{
    if (!FitsField("I8", sum)) StopColumn(std::to_string(sum), column, whose, "I8");
}

// Line averages and their spread over L lines.
struct LineTotals {
    // Counts add up over the lines, while average and rms take one value per line, so each line
    // weighs the same however many deviations it holds.
    DeviationHistogram counts{};
    MeanSpread<float> average, rms;

    void Add(const DeviationHistogram& line, float lineAverage, float lineRms)
    {
        for (std::size_t c = 0; c < counts.size(); ++c) counts[c] += line[c];
        average.Add(lineAverage);
        rms.Add(lineRms);
    }
    int Lines() const { return average.Count(); }
};

void HistogramOf(const std::vector<float>& deviations, DeviationHistogram& counts, float& average, float& rms)
{
    // The callers pass an uninitialised array, so it has to be cleared before counting.
    counts.fill(0);
    MeanSpread<float> all;
    for (float x : deviations) {
        CountDeviation(x, counts);
        all.Add(x);
    }
    average = all.Mean();
    rms = all.Spread();
}

void WriteSpreads(int unit, const LineTotals& totals)
{
    WriteControlled(unit, "(1X,A)", "RMS values");
    // 56 columns precede the averages in both tables: 10 for the leading numbers, 7 * 6 for the
    // counts and 4 blanks. The spreads therefore stand under the values they belong to.
    WriteControlled(unit, "(56X,2F10.5)", totals.average.Spread(), totals.rms.Spread());
}

// The head of a histogram table: two lines saying what is counted, and the column heads.
void WriteHistogramHead(int unit, const char* what, const char* against, const char* firstColumns)
{
    WriteControlled(unit, "(A)", "");
    WriteControlled(unit, "(1X,A)", what);
    WriteControlled(unit, "(1X,A)", against);
    WriteControlled(unit, "(A)", "");
    WriteControlled(unit, "(1X,A,A)", firstColumns, kHistogramLimits);
    WriteControlled(unit, "(A)", "");
}

}  // namespace

void CountDeviation(float x, DeviationHistogram& counts)
{
    // The class for everything that fails all the tests below: 2.5 and above, and NaN. Each limit
    // belongs to the class above it, so -2.5 counts in class 1 and 0.5 in class 4.
    std::size_t c = 6;
    if (x < -2.5f) c = 0;
    else if (x < -1.5f) c = 1;
    else if (x < -0.5f) c = 2;
    else if (x < 0.5f) c = 3;
    else if (x < 1.5f) c = 4;
    else if (x < 2.5f) c = 5;
    ++counts[c];
}

void PauseForEnter()
{
    WritePrompt(1, "Press Enter to continue", "");
    std::string line;
    // The result of the read is ignored, so the end of the input lets the program go on just as
    // Enter does.
    ReadLine(kKeyboardUnit, line);
}

// Returns the number of runs in use. Each run in use must hold kSummedChannels sums for every
// detector, and s.valid a range for each.
int SumStatistics(int unit, const PositionStatistics& s, bool pause)
{
    const std::vector<GatherRun>& runs = *s.runs;
    const std::vector<bool>& detectorSkipped = *s.detectorSkipped;
    const int detectors = static_cast<int>(detectorSkipped.size());

    WriteControlled(unit, "(A)", "");
    WriteControlled(unit, "(5X,A)", std::string("--- Results  for ") + PositionLetter(s.position) + " position ---");

    // All runs are checked, skipped ones too, before any row of the table is written.
    for (const GatherRun& run : runs) RequireRunColumns(run);
    std::vector<int> inUse;  // indices of the runs in use
    long long sumMonitor = 0, sumCorrected = 0, sumTime = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (!runs[r].skipped) inUse.push_back(static_cast<int>(r));
        // Each addition is truncated, as into an integer total.
        sumMonitor = static_cast<long long>(static_cast<float>(sumMonitor) + runs[r].monitor);
        // Monitors of 10.7 and 10.7 would total 10 and then 20, not 21. Totals above 2^24 =
        // 16777216 are also rounded by the float addition itself.
        sumCorrected = static_cast<long long>(static_cast<float>(sumCorrected) + runs[r].correctedMonitor);
        sumTime = static_cast<long long>(static_cast<float>(sumTime) + runs[r].countTime);
    }
    std::vector<int> detectorsInUse;
    for (int d = 1; d <= detectors; ++d)
        if (!detectorSkipped[static_cast<std::size_t>(d - 1)]) detectorsInUse.push_back(d);
    const int runsUsed = static_cast<int>(inUse.size());
    const int detectorsUsed = static_cast<int>(detectorsInUse.size());

    // DS(r, d) for the runs and detectors in use: [i][j], i the detector, j the run.
    WriteControlled(unit, "(A)", "");
    std::vector<std::vector<float>> sums(detectorsInUse.size(), std::vector<float>(inUse.size(), 0.0f));
    std::vector<float> total(detectorsInUse.size(), 0.0f);
    for (std::size_t i = 0; i < detectorsInUse.size(); ++i) {
        const int d = detectorsInUse[i];
        // Channels count from 1 and both ends are included; a range whose last is below its first
        // gives the sum 0.
        const ChannelRange range = s.valid[static_cast<std::size_t>(d - 1)];
        for (std::size_t j = 0; j < inUse.size(); ++j) {
            const GatherRun& run = runs[static_cast<std::size_t>(inUse[j])];
            const float* counts = run.summed.data() + static_cast<std::size_t>(d - 1) * kSummedChannels;
            float sum = 0;
            for (int k = range.first; k <= range.last; ++k) sum += counts[k - 1];
            // Dividing by the corrected monitor makes runs of different exposure comparable.
            sums[i][j] = sum / run.correctedMonitor;
            // With the total kept, the sum over the other runs follows by one subtraction instead
            // of a second loop.
            total[i] += sums[i][j];
        }
    }
    // At least two runs are needed for there to be others to compare with; with one, the divisor
    // runsUsed - 1 would be 0.
    const bool histograms = runsUsed >= 2 && detectorsUsed >= 2;
    std::vector<std::vector<float>> deviation(sums.size(), std::vector<float>(inUse.size(), 0.0f));
    if (histograms) {
        for (std::size_t i = 0; i < sums.size(); ++i) {
            for (std::size_t j = 0; j < inUse.size(); ++j) {
                // Each run is left out of its own reference. For sums 10, 11 and 12 the last has
                // others = (33 - 12) / 2 = 10.5 and a deviation of 1.5 * 100 / 10.5 = 14.3
                // percent.
                const float others = (total[i] - sums[i][j]) / static_cast<float>(runsUsed - 1);
                // With a reference of 0 no percentage exists; -3 puts the entry in the lowest
                // class, below -2.5, and also enters the mean and spread of its line.
                deviation[i][j] = others == 0 ? -3.0f : (sums[i][j] - others) * 100.0f / others;
            }
        }
    }

    WriteControlled(unit, "(A)", "");
    WriteControlled(unit, "(1X,A)", "File Run Encoder    Tsp  Tctrl  Tsmpl Monitor MonCorr CountTime");
    float encoderSum = 0;
    std::array<float, 3> temperatureSum{};
    for (int r : inUse) {
        const GatherRun& run = runs[static_cast<std::size_t>(r)];
        // The first column is the run's place in the whole list, counted from 1, so skipped runs
        // leave gaps in the numbering.
        WriteControlled(unit, "(I5,I4,I8,3F7.2,3I8)", r + 1, run.runNumber, run.encoder, run.temperatures,
                        Nearest(run.monitor), Nearest(run.correctedMonitor), Nearest(run.countTime));
        encoderSum += static_cast<float>(run.encoder);
        for (std::size_t t = 0; t < 3; ++t) temperatureSum[t] += run.temperatures[t];
    }
    // No run in use: the averages are shown as 0 rather than as the result of 0 / 0.
    const float divisor = runsUsed > 0 ? static_cast<float>(runsUsed) : 1.0f;
    std::array<float, 3> temperatureAverage{};
    for (std::size_t t = 0; t < 3; ++t) temperatureAverage[t] = temperatureSum[t] / divisor;
    const std::string position = std::string("the ") + PositionLetter(s.position) + " position";
    // The sums can outgrow I8 even when every single run fits, so they are checked again before
    // the totals line.
    RequireSum(sumMonitor, "summed monitor count", position);
    RequireSum(sumCorrected, "summed corrected monitor count", position);
    RequireSum(sumTime, "summed count time", position);
    WriteControlled(unit, "(1X,A)", "Total/average values:");
    // The 4 blanks stand where a run row has its run number, which keeps the later columns
    // aligned.
    WriteControlled(unit, "(I5,4X,I8,3F7.2,3I8)", runsUsed, Nearest(encoderSum / divisor), temperatureAverage,
                    sumMonitor, sumCorrected, sumTime);
    if (pause) PauseForEnter();

    if (histograms) {
        WriteHistogramHead(unit, "Histograms of detector sum percentage deviations for each run",
                           "as compared to average detector sums of all other runs", "File Run  -oo  -2.5  -1.5  -0.5 ");
        LineTotals totals;
        for (std::size_t j = 0; j < inUse.size(); ++j) {
            // The table is stored by detector, so the deviations of one run have to be gathered
            // across its rows.
            std::vector<float> column(sums.size());
            for (std::size_t i = 0; i < sums.size(); ++i) column[i] = deviation[i][j];
            DeviationHistogram counts;
            float average = 0, rms = 0;
            HistogramOf(column, counts, average, rms);
            totals.Add(counts, average, rms);
            const GatherRun& run = runs[static_cast<std::size_t>(inUse[j])];
            WriteControlled(unit, "(I5,I4,1X,7I6,4X,2F10.5)", inUse[j] + 1, run.runNumber, counts, average, rms);
        }
        WriteControlled(unit, "(1X,A)", "Total/average values");
        WriteControlled(unit, "(I5,5X,7I6,4X,2F10.5)", totals.Lines(), totals.counts, totals.average.Mean(),
                        totals.rms.Mean());
        WriteSpreads(unit, totals);
        if (pause) PauseForEnter();

        WriteHistogramHead(unit, "Histograms of run sum percentage deviations for each detector",
                           "as compared to average run sums of all other detectors", "Detector  -oo  -2.5  -1.5  -0.5 ");
        LineTotals detectorTotals;
        for (std::size_t i = 0; i < sums.size(); ++i) {
            DeviationHistogram counts;
            float average = 0, rms = 0;
            // One detector's deviations already lie together in a row and need no gathering.
            HistogramOf(deviation[i], counts, average, rms);
            detectorTotals.Add(counts, average, rms);
            WriteControlled(unit, "(I9,1X,7I6,4X,2F10.5)", detectorsInUse[i], counts, average, rms);
        }
        WriteControlled(unit, "(1X,A)", "Total/average values");
        WriteControlled(unit, "(I9,1X,7I6,4X,2F10.5)", detectorsUsed, detectorTotals.counts,
                        detectorTotals.average.Mean(), detectorTotals.rms.Mean());
        WriteSpreads(unit, detectorTotals);
    } else {
        // Deviations need two runs and two detectors in use: say what is missing, runs first.
        if (runsUsed < 2) WriteControlled(unit, "(5X,A)", "--- < 2 pos.files - no statistics performed ---");
        // Both messages appear when runs and detectors are both too few.
        if (detectorsUsed < 2) WriteControlled(unit, "(5X,A)", "--- < 2 detectors - no statistics performed ---");
    }
    if (pause) PauseForEnter();
    return runsUsed;
}
