/*
 * Reduces raw detector runs, or a file of sums made from them, to monitor-normalised spectra,
 * written either per detector against angle or per block against channel. RunRawGather loads
 * arguments and calibration into one Program kept for the whole session, and TreatDataSet builds a
 * fresh DataSet for each set. Raw input passes through ReadRawSet, SkipDialogue when interactive,
 * WriteRunLog and Normalise before WriteOutput; sum input goes from ReadSumFile straight to
 * WriteOutput, because its values are already normalised. SetAbandoned gives up one set and its
 * outputs, while ErrorStop ends the program.
 */
#include "reduction/RawGather.h"

#include "reduction/GatherDialogue.h"

#include "fileio_WIN/CarriageControl.h"
#include "fileio_WIN/DataFormats.h"
#include "fileio_WIN/Environment.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"
#include "platform/WindowRunTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

constexpr int kTextUnit = kGatherTextUnit;
constexpr int kMaxRunsPerPosition = 50;
// ReadSeries clamps the last run to this, so the default lastRun of 100 simply means every run up
// to 99.
constexpr int kLastRunNumber = 99;  // two digits in the file names
constexpr const char* kDataFilter = "Raw Data Files(*01.raw,*.sum):*01.raw;*.sum:All Files(*.*):*.*";
constexpr const char* kSeriesFilter = "Raw Data Files(*01.raw):*01.raw:All Files(*.*):*.*";
constexpr const char* kPreFilter = "Pre Files(*.pre):*.pre:All Files(*.*):*.*";
constexpr const char* kSumFilter = "Sum Files(*.sum):*.sum:All Files(*.*):*.*";
// A closing bracket ends a directory part too, so NameStart treats it like a slash.
constexpr const char* kSeparators = "/\\]";

// State shared by all sets of a session. The calibration fixes the number of positions and
// detectors, and so the size of every DataSet; directory and the run limits change as the user
// answers questions.
struct Program {
    bool argumentMode = false;
    std::string format = std::string(7, ' ');
    CalibrationParameters parameters;
    ReductionCalibration calibration;
    std::string calibrationName;
    std::string directory;
    std::string dataName;
    int firstRun = 1, lastRun = 100;
    // Argument mode: the input base and type, the output base and type.
    InputName argumentInput;
    OutputBaseAndType argumentOutput;
};

// Everything gathered for one set. Positions and detectors are numbered from 1 in the code and
// stored from 0, hence the p - 1 and d - 1 in the indexing. For raw input y and e stay zero until
// Normalise fills them; ReadSumFile fills them directly.
struct DataSet {
    std::vector<std::vector<GatherRun>> positions;
    std::vector<bool> detectorSkipped;
    // Base names of the series that gave at least one kept run; while it is empty, ReadRawSet
    // reports the file as unreadable.
    std::vector<std::string> series;
    std::string outputType;
    std::string outputBase;
    std::string instrument = "VEXA", user, title, runDate;
    int runNumber = 1;
    // [p-1][d-1]: 500 values each.
    std::vector<std::vector<std::vector<float>>> y, e;
};

int Positions(const Program& program) { return program.calibration.positions; }
int Detectors(const Program& program) { return program.calibration.detectors; }

// Turns the calibration's raw channel limits into limits in summed channels, counted from 1 like k
// in WriteOutput.
ChannelRange ValidRange(const ReductionCalibration& c, int position, int detector)
{
    return SummedRange(c.FirstChannel(position, detector), c.LastChannel(position, detector));
}

// ---------------------------------------------------------------- start

void ReadArguments(Program& program)
{
    // The output name is kept already split into base and type, so WriteDataSet need not parse it
    // again.
    GatherArguments arguments = ReadGatherArguments();
    program.argumentInput = std::move(arguments.input);
    program.argumentOutput = ParseOutputName(arguments.output);
    std::string argument;
    // Arguments 3 and 4 are the first and last run. A missing third argument ends the loop, and
    // one that does not read as a number leaves its default in place.
    for (int index : {3, 4}) {
        if (ArgumentCount() < index) break;
        GetArgument(index, argument);
        int value = 0;
        if (ReadFreeFromString(argument, value) == 0) (index == 3 ? program.firstRun : program.lastRun) = value;
    }
}

// Runs once, before any set is treated, since TreatDataSet sizes its arrays from the calibration.
void ReadCalibrationFile(Program& program)
{
    GatherCalibration calibration = ReadGatherCalibration("VEXA_CAL_CUR", program.argumentMode);
    program.calibrationName = std::move(calibration.name);
    program.parameters = std::move(calibration.parameters);
    program.calibration = std::move(calibration.calibration);
}

// ---------------------------------------------------------------- reading

void ReadSumFile(Program& program, DataSet& set, const std::string& base)
{
    // Undoes the block layout that WriteOutput uses for sum files: each block holds g detectors
    // end to end, kSummedChannels values apiece. Both sides take the block number from
    // BlockNumber, so a change to one must be made in the other.
    const int n = Detectors(program);
    const int g = DetectorsPerBlock(n);
    const std::string name = AddExtension(program.directory + base, "sum");
    EndProgressLine();
    WriteControlled(kScreenUnit, "(2A)", "+Reading ", name);
    for (int p = 1; p <= Positions(program); ++p) {
        for (int b = 1; b <= BlocksPerPosition(n); ++b) {
            const int number = BlockNumber(n, p, b);
            Spectrum block;
            int status = 0;
            ReadSpectrum(block, name, number, program.format, status);
            // A status of 1 is let through; only higher values count as failure.
            if (status > 1) {
                EndProgressLine();
                const std::string& detail = SpectrumFailureDetail();
                windowed::ErrorStop("Error reading sum file" + (detail.empty() ? std::string() : ": " + detail));
            }
            // The copies below take g full stretches without further checks, so a block with the
            // wrong point count or short arrays must stop here or they would read past the end.
            if (block.n != kSummedChannels * g || block.y.size() < static_cast<std::size_t>(block.n) ||
                block.e.size() < static_cast<std::size_t>(block.n)) {
                EndProgressLine();
                windowed::ErrorStop("Sum file " + name + ", block " + std::to_string(number) + ": " +
                                    std::to_string(block.n) + " points where " + std::to_string(kSummedChannels * g) +
                                    " were expected");
            }
            for (int i = 0; i < g; ++i) {
                // With g = 4, block 2 and i = 0 give detector 5, whose values start at offset 0 of
                // that block.
                const int d = (b - 1) * g + i + 1;
                auto first = static_cast<std::ptrdiff_t>(i) * kSummedChannels;
                std::copy(block.y.begin() + first, block.y.begin() + first + kSummedChannels,
                          set.y[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)].begin());
                std::copy(block.e.begin() + first, block.e.begin() + first + kSummedChannels,
                          set.e[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)].begin());
            }
            // Each block overwrites the header fields, so the set ends up with those of the last
            // block read.
            set.user = block.user;
            set.title = block.title;
            set.runDate = block.runDate;
            set.runNumber = block.runNumber;
        }
    }
    EndProgressLine();
}

// Only a run that is not there ends a series: one that is there but cannot be read (a
// folder, a FIFO, a link to a device) stops the program naming it.
void RequireNoRun(const std::string& name)
{
    // Called after a run could not be used. If the file now seems to open normally, status is 0
    // and there is no error to quote, so EIO is reported in its place.
    const int status = InputStatus(SystemPath(Stripped(name)));
    if (!IsNoSuchFile(status))
        windowed::ErrorStop("Cannot read raw run " + name + " (" + OpenStatusText(status == 0 ? EIO : status) + ")");
}

// Reads one run series into the set. Returns the name of the last file tried.
std::string ReadSeries(Program& program, DataSet& set, const std::string& base)
{
    // Works in two passes. The first walks the files from run 1 to find how far the series reaches
    // and when each was written; the second reads the runs from firstRun on and adds them to their
    // positions. Repeated calls add to the same set.
    const ReductionCalibration& c = program.calibration;
    const int m = Positions(program);
    const int last = std::min(program.lastRun, kLastRunNumber);
    // Indexed by run number, so element 0 is unused. The max keeps the size valid when lastRun is
    // zero or negative, in which case no run is looked for.
    std::vector<long long> writeTime(static_cast<std::size_t>(std::max(last, 0) + 1), 0);
    int found = 0;
    std::string lastTried;
    // Starts at run 1 even if firstRun is higher, so the series ends at the first gap: with runs
    // 1, 2 and 4 on disk, found is 2 and run 4 is not read.
    for (int i = 1; i <= last; ++i) {
        lastTried = RawRunName(program.directory, base, i);
        writeTime[static_cast<std::size_t>(i)] = windowed::QueryFileTime(lastTried);
        if (writeTime[static_cast<std::size_t>(i)] == 0) {
            RequireNoRun(lastTried);
            break;
        }
        found = i;
    }
    // Run length is estimated from the files: the write time of run i less that of run i - 1. Run
    // 1 has no predecessor and borrows the value of run 2; a series of a single run keeps 0. The
    // estimate is handed to the reader along with the file name.
    std::vector<float> countTime(static_cast<std::size_t>(found) + 1, 0.0f);
    for (int i = found; i >= 2; --i)
        countTime[static_cast<std::size_t>(i)] =
            static_cast<float>(writeTime[static_cast<std::size_t>(i)] - writeTime[static_cast<std::size_t>(i - 1)]);
    if (found >= 2) countTime[1] = countTime[2];

    EndProgressLine();
    // True while a progress line is open on the screen. It must be ended before other text is
    // written or an exception leaves the function.
    bool progressShown = false;
    bool seriesNamed = false;
    RawRunReader reader;
    for (int i = std::max(program.firstRun, 1); i <= found; ++i) {
        // Runs cycle through the positions in order. With m = 2, runs 1, 3, 5 go to position 1 and
        // runs 2, 4, 6 to position 2; a remainder of 0 stands for the last position.
        int p = i % m;
        if (p == 0) p = m;
        std::vector<GatherRun>& runs = set.positions[static_cast<std::size_t>(p - 1)];
        // The limit counts runs from all series of the set, since the vectors are carried over
        // from one series to the next.
        if (static_cast<int>(runs.size()) >= kMaxRunsPerPosition) {
            if (progressShown) EndProgressLine();
            throw SetAbandoned{"Maximum no of runs in each position is " + I3(kMaxRunsPerPosition)};
        }
        const std::string name = RawRunName(program.directory, base, i);
        lastTried = name;
        RawRun raw;
        std::string problem;
        const RawRunStatus status =
            reader.Read(name, c.detectors, countTime[static_cast<std::size_t>(i)], raw, problem);
        // The file was there in the first pass but did not open now. If it has really gone the
        // series just ends here; otherwise RequireNoRun stops the program.
        if (status == RawRunStatus::NotOpened) {
            if (progressShown) EndProgressLine();
            RequireNoRun(name);
            break;
        }
        WriteControlled(kScreenUnit, "(2A)", "+Reading ", name);
        progressShown = true;
        if (status == RawRunStatus::Malformed) {
            EndProgressLine();
            throw SetAbandoned{problem};
        }
        const RawRunHeader& h = raw.header;
        bool usable = false;
        const float corrected = CorrectedMonitor(h.monitor, h.countTime, c.monitorRateFactor, c.monitorDeadTime, usable);
        // A run without a usable monitor cannot be normalised, and NormaliseSums divides by both
        // run.monitor and the summed corrected monitors. It is therefore reported and never
        // stored, while the rest of the series is still read.
        if (!usable) {
            EndProgressLine();
            WriteControlled(kScreenUnit, "(1X,A)",
                            "Raw file " + name + ": monitor " + std::string(Stripped(FreeFormatString(h.monitor))) +
                                ", corrected " + std::string(Stripped(FreeFormatString(corrected))) +
                                ": not a positive count, the run is left out");
            progressShown = false;
            continue;
        }
        GatherRun run;
        run.runNumber = i;
        run.monitor = h.monitor;
        run.correctedMonitor = corrected;
        run.encoder = h.encoder;
        run.temperatures = h.temperatures;
        run.countTime = h.countTime;
        run.summed = std::move(raw.summed);
        runs.push_back(std::move(run));
        // The last kept run supplies the heading of the whole set.
        set.user = h.user;
        set.title = h.title;
        set.runDate = h.runDate;
        if (!seriesNamed) {
            set.series.push_back(base);
            seriesNamed = true;
        }
    }
    if (progressShown) EndProgressLine();
    return lastTried;
}

// Resets the limits for every series. A blank first answer ends both questions and keeps 1 to 100;
// a blank second answer keeps the given first run and 100 as the last. An unreadable number is
// asked for again.
void AskRunNumbers(Program& program)
{
    program.firstRun = 1;
    program.lastRun = 100;
    for (int* target : {&program.firstRun, &program.lastRun}) {
        const char* question = target == &program.firstRun ? "Enter first run no" : "Enter last run no";
        while (true) {
            const std::string answer = AskLine(1, question, "[all]");
            if (answer.empty()) return;
            int value = 0;
            if (ReadFreeFromString(answer, value) == 0) {
                *target = value;
                break;
            }
            WriteControlled(kScreenUnit, "(1X,A)", "A run number is a whole number: " + answer);
        }
    }
}

// Adds series to the set until the user gives a blank name; argument mode reads exactly one. The
// outer loop reads a series, the inner one asks until a name yields a raw base. A blank answer may
// leave the set without runs, which WriteDataSet checks.
void ReadRawSet(Program& program, DataSet& set, std::string base)
{
    while (true) {
        if (!program.argumentMode) AskRunNumbers(program);
        const std::string lastTried = ReadSeries(program, set, base);
        if (program.argumentMode) return;
        while (true) {
            // The comma operator prints the failure message before the question, and only while no
            // series has given a run.
            NameAnswer answer = set.series.empty()
                                    ? (WriteControlled(kScreenUnit, "(1X,2A)", "Can't read file ", lastTried),
                                       AskName("Enter data filename", kSeriesFilter, program.directory, "raw"))
                                    : AskName("Enter additional data filename", kSeriesFilter, program.directory, "raw");
            if (answer.name.empty()) return;
            if (answer.directoryLength > 0) program.directory = answer.Directory();
            // The user picks one numbered file, so the two run digits are dropped to get the base
            // that RawRunName numbers again.
            const InputName next = ParseInputName(answer.File(), true);
            if (next.type == "RAW") {
                base = next.base;
                break;
            }
            WriteControlled(kScreenUnit, "(1X,A)", "Unknown input file extension");
        }
    }
}

// ---------------------------------------------------------------- skip dialogue

std::vector<int> SkippedRunIndices(const std::vector<GatherRun>& runs)
{
    // Indices count from 1 within the position and are not run numbers: with two positions and a
    // series read from run 1, run 3 is index 2 of the first position. SkipDialogue takes its
    // answers in the same numbering.
    std::vector<int> indices;
    for (std::size_t r = 0; r < runs.size(); ++r)
        if (runs[r].skipped) indices.push_back(static_cast<int>(r) + 1);
    return indices;
}

// Returns whether any run is skipped, which SkipDialogue uses to word its next question.
bool ListSkippedRuns(const DataSet& set)
{
    bool any = false;
    for (std::size_t p = 0; p < set.positions.size(); ++p) {
        const std::vector<int> indices = SkippedRunIndices(set.positions[p]);
        if (indices.empty()) continue;
        any = true;
        WriteControlled(kScreenUnit, "(1X,A)",
                        std::string("Skipped ") + PositionLetter(static_cast<int>(p) + 1) +
                            " files (will not be added to output):");
        WriteControlled(kScreenUnit, "(2X,20I3)", indices);
    }
    return any;
}

// Numbers typed one per line until a blank line; only 1 to `largest` are taken.
void AskIndices(std::string_view question, int largest, const std::function<void(int)>& take)
{
    while (true) {
        const std::string answer = AskLine(2, question, "");
        if (answer.empty()) return;
        int value = 0;
        if (ReadFreeFromString(answer, value) != 0 || value < 1 || value > largest) {
            WriteControlled(kScreenUnit, "(1X,A,I0)", "Not taken: give a number from 1 to ", largest);
            continue;
        }
        take(value);
    }
}

// The result points into the set rather than copying runs, so it must be used while the set is
// alive and its positions are unchanged.
PositionStatistics StatisticsOf(const Program& program, const DataSet& set, int p)
{
    PositionStatistics s;
    s.position = p;
    s.runs = &set.positions[static_cast<std::size_t>(p - 1)];
    s.detectorSkipped = &set.detectorSkipped;
    for (int d = 1; d <= Detectors(program); ++d) s.valid.push_back(ValidRange(program.calibration, p, d));
    return s;
}

// Lets the user leave out detectors and runs, showing the statistics after each round until no
// further change is wanted. Run skips keep runs out of the sums in NormaliseSums; detector skips
// are passed to the statistics, and Normalise and WriteOutput do not look at them.
void SkipDialogue(const Program& program, DataSet& set)
{
    const int m = Positions(program);
    const int n = Detectors(program);
    enum class Step { Detectors, Files };
    // step says where a round starts and yes whether the current question was accepted. A round
    // starting at Detectors always goes on to the files, while one starting at Files leaves the
    // detector choice alone.
    Step step = Step::Detectors;
    bool yes = AskYes("Skip detectors ?", "y/[n]");
    while (true) {
        if (step == Step::Detectors) {
            if (yes) {
                // A new list replaces the old one, so a detector skipped before must be entered
                // again to stay skipped. The same holds for runs below. Answering no keeps the
                // earlier choice.
                std::fill(set.detectorSkipped.begin(), set.detectorSkipped.end(), false);
                AskIndices("Enter detector to skip", n,
                           [&](int d) { set.detectorSkipped[static_cast<std::size_t>(d - 1)] = true; });
                const bool anySkipped = ListSkippedRuns(set);
                yes = AskYes(anySkipped ? "Skip new files ?" : "Skip files ?", "y/[n]");
            }
            step = Step::Files;
        }
        if (yes) {
            for (int p = 1; p <= m; ++p) {
                std::vector<GatherRun>& runs = set.positions[static_cast<std::size_t>(p - 1)];
                for (GatherRun& run : runs) run.skipped = false;
                AskIndices(std::string("Enter ") + PositionLetter(p) + " file nr to skip",
                           static_cast<int>(runs.size()),
                           [&](int r) { runs[static_cast<std::size_t>(r - 1)].skipped = true; });
            }
        }
        std::vector<int> inUse;
        // The statistics are shown for every position before the counts are judged, so the user
        // sees them even when the set is then abandoned.
        for (int p = 1; p <= m; ++p) inUse.push_back(SumStatistics(kScreenUnit, StatisticsOf(program, set, p), true));
        if (std::find(inUse.begin(), inUse.end(), 0) != inUse.end())
            throw SetAbandoned{"Program requires minimum 1 run in each position"};
        // Nothing is left to choose when neither of the first two positions has more than one run
        // in use, so the questions end here.
        if (inUse[0] <= 1 && (m < 2 || inUse[1] <= 1)) return;

        WriteControlled(kScreenUnit, "(A)", "");
        WriteControlled(kScreenUnit, "(2X,A)", "If results differs much from expected");
        WriteControlled(kScreenUnit, "(2X,A)", "deviations try skipping files/detectors");
        WriteControlled(kScreenUnit, "(A)", "");
        std::vector<int> skippedDetectors;
        for (int d = 1; d <= n; ++d)
            if (set.detectorSkipped[static_cast<std::size_t>(d - 1)]) skippedDetectors.push_back(d);
        if (!skippedDetectors.empty()) {
            WriteControlled(kScreenUnit, "(1X,A)", "Skipped detectors :");
            WriteControlled(kScreenUnit, "(2X,20I3)", skippedDetectors);
        }
        if (AskYes(skippedDetectors.empty() ? "Skip detectors ?" : "Skip new detectors ?", "y/[n]")) {
            yes = true;
            step = Step::Detectors;
            continue;
        }
        const bool anySkipped = ListSkippedRuns(set);
        if (!AskYes(anySkipped ? "Skip new files ?" : "Skip files ?", "y/[n]")) return;
        yes = true;
        step = Step::Files;
    }
}

// ---------------------------------------------------------------- output

void WriteRunLog(const Program& program, DataSet& set, SetOutputs& outputs)
{
    // Must run before Normalise only by convention of the output order, as the statistics come
    // from the stored runs and not from y and e. The log and the angle table share kTextUnit, so
    // the log has to be closed before WriteOutput opens the table.
    const std::string name = AddExtension(set.outputBase, "LOG");
    WriteControlled(kScreenUnit, "(2A)", "Writing log to ", name);
    outputs.Check(name);
    if (const int status = OpenWrite(kTextUnit, name, ""); status != 0)
        throw SetAbandoned{"ASCII file error " + I3(status)};
    WriteRunLogHead(kTextUnit, program.calibrationName, set.series);
    for (int p = 1; p <= Positions(program); ++p) SumStatistics(kTextUnit, StatisticsOf(program, set, p), false);
    // Buffered text may fail to reach the disk only at closing, so a failed close counts as a
    // failed write.
    if (!CloseUnit(kTextUnit)) throw SetAbandoned{"Error writing file " + name};
}

// Replaces y and e for every position and detector with sums over the runs not skipped; it must
// come after SkipDialogue and before WriteOutput.
void Normalise(const Program& program, DataSet& set)
{
    for (int p = 1; p <= Positions(program); ++p)
        for (int d = 1; d <= Detectors(program); ++d)
            NormaliseSums(set.positions[static_cast<std::size_t>(p - 1)], d, program.calibration.monitorRateFactor,
                          set.y[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)],
                          set.e[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)]);
}

// Fills the fields common to both output kinds; the caller adds the spectrum number, the points
// and n.
Spectrum SpectrumHeader(const DataSet& set, std::string_view xCaption)
{
    Spectrum s;
    s.instrument = set.instrument;
    s.user = set.user;
    s.runNumber = set.runNumber;
    s.title = set.title;
    s.runDate = set.runDate;
    s.xCaption = std::string(xCaption);
    s.yCaption = " Monitor normalised counts";
    s.histogram = false;
    return s;
}

// Writes "pre" output as one spectrum per detector against angle, with a text table beside it, and
// anything else as blocks of g detectors against channel. In the angle case both files are open at
// once and are filled in step.
void WriteOutput(const Program& program, DataSet& set, SetOutputs& outputs)
{
    const ReductionCalibration& c = program.calibration;
    const int m = Positions(program);
    const int n = Detectors(program);
    const int g = DetectorsPerBlock(n);
    const bool angles = set.outputType == "pre";

    if (angles) {
        const std::string name = AddExtension(set.outputBase, "ANG");
        WriteControlled(kScreenUnit, "(2A)", "Writing angles to ", name);
        outputs.Check(name);
        if (const int status = OpenWrite(kTextUnit, name, ""); status != 0)
            throw SetAbandoned{"ASCII file error " + I3(status)};
        WriteAngleTableHead(kTextUnit, c.version);
    }

    const std::string name = AddExtension(set.outputBase, set.outputType);
    outputs.Check(name);
    int status = 0;
    // The size passed is the largest spectrum to come: one detector's channels for angles, g
    // detectors' channels for a block.
    OpenSpectrumOutput(name, program.format, angles ? kSummedChannels : kSummedChannels * g, status);
    if (status > 1)
        throw SetAbandoned{"HVZP file error " + I3(status) +
                           (SpectrumFailureDetail().empty() ? "" : ": " + SpectrumFailureDetail())};
    outputs.SpectrumOutputOpened();

    if (angles) {
        const ScatteringGeometry geometry(c);
        EndProgressLine();
        for (int p = 1; p <= m; ++p) {
            WriteAngleTablePosition(kTextUnit, p);
            for (int d = 1; d <= n; ++d) {
                const ChannelRange range = ValidRange(c, p, d);
                const std::vector<float>& y = set.y[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)];
                const std::vector<float>& e = set.e[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)];
                Spectrum s = SpectrumHeader(set, " Two theta");
                // Numbers run on through the positions: with 8 detectors, detector 3 of position 2
                // becomes spectrum 11.
                s.spectrumNumber = n * (p - 1) + d;
                AngleTableLine line;
                line.detector = d;
                line.firstRaw = c.FirstChannel(p, d);
                line.lastRaw = c.LastChannel(p, d);
                for (int k = range.first; k <= range.last; ++k) {
                    const float twoTheta = geometry.TwoTheta(p, d, k);
                    // The table records the ends of the valid channel range, taken before the
                    // angle limits are applied, so it can span more than the points written.
                    if (k == range.first) {
                        line.firstTwoTheta = twoTheta;
                        line.firstQ = geometry.Q(twoTheta);
                    }
                    if (k == range.last) {
                        line.lastTwoTheta = twoTheta;
                        line.lastQ = geometry.Q(twoTheta);
                    }
                    // Channels outside the angle limits are dropped from x, y and e together,
                    // keeping the three arrays aligned. The spectra may thus differ in length, and
                    // n is set from what remains.
                    if (c.smallestAngle <= twoTheta && twoTheta <= c.largestAngle) {
                        s.x.push_back(twoTheta);
                        s.y.push_back(y[static_cast<std::size_t>(k - 1)]);
                        s.e.push_back(e[static_cast<std::size_t>(k - 1)]);
                    }
                }
                s.n = static_cast<int>(s.y.size());
                WriteAngleTableLine(kTextUnit, line);
                WriteControlled(kScreenUnit, "(A,I2,2A)", "+Writing detector ", d, " to ", name);
                WriteSpectrumChecked(s);
            }
        }
        EndProgressLine();
        if (!CloseUnit(kTextUnit)) throw SetAbandoned{"Error writing file " + AddExtension(set.outputBase, "ANG")};
    } else {
        EndProgressLine();
        for (int p = 1; p <= m; ++p) {
            Spectrum s = SpectrumHeader(set, " Channels");
            for (int d = 1; d <= n; ++d) {
                // Place of the detector within its block. Slot 0 empties the arrays left from the
                // block before; the block is written once its last detector has been added.
                const int slot = (d - 1) % g;
                if (slot == 0) {
                    s.x.clear();
                    s.y.clear();
                    s.e.clear();
                }
                const std::vector<float>& y = set.y[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)];
                const std::vector<float>& e = set.e[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(d - 1)];
                // All channels are written, not just the valid range, because ReadSumFile insists
                // on exactly kSummedChannels * g points.
                for (int k = 1; k <= kSummedChannels; ++k) {
                    const int j = slot * kSummedChannels + k;
                    // Gives the midpoint of 2j - 1 and 2j. The first channel of a block gets 1.5;
                    // with 500 channels per detector, the first of slot 1 has j = 501 and gets
                    // 1001.5.
                    s.x.push_back(2.0f * static_cast<float>(j) - 0.5f);
                    s.y.push_back(y[static_cast<std::size_t>(k - 1)]);
                    s.e.push_back(e[static_cast<std::size_t>(k - 1)]);
                }
                if (d % g == 0) {
                    s.n = static_cast<int>(s.y.size());
                    s.spectrumNumber = BlockNumber(n, p, d / g);
                    WriteControlled(kScreenUnit, "(A,I2,2A)", "+Writing block ", s.spectrumNumber, " to ", name);
                    WriteSpectrumChecked(s);
                }
            }
        }
        EndProgressLine();
    }
}

// ---------------------------------------------------------------- one data set

void WriteDataSet(Program& program, DataSet& set, const InputName& input, SetOutputs& outputs);

void TreatDataSet(Program& program)
{
    const int m = Positions(program);
    const int n = Detectors(program);
    DataSet set;
    set.positions.assign(static_cast<std::size_t>(m), {});
    set.detectorSkipped.assign(static_cast<std::size_t>(n), false);
    set.y.assign(static_cast<std::size_t>(m),
                 std::vector<std::vector<float>>(static_cast<std::size_t>(n), std::vector<float>(kSummedChannels, 0.0f)));
    set.e = set.y;

    // The argument name was parsed without dropping digits, as it is given as a base; a name
    // chosen interactively refers to one run file and loses its two digits if raw.
    const InputName input = program.argumentMode ? program.argumentInput : ParseInputName(program.dataName, true);
    if (input.type.empty()) throw SetAbandoned{"Unknown input file extension"};

    // Declared outside the try block so that the handler can still discard the outputs when the
    // set is given up; the exception then goes on to the caller.
    SetOutputs outputs;
    try {
        WriteDataSet(program, set, input, outputs);
    } catch (const SetAbandoned&) {
        outputs.Discard();
        throw;
    }
}

// Fixes the order of work for one set. Commit comes last, so it is reached only when every output
// was written without an exception.
void WriteDataSet(Program& program, DataSet& set, const InputName& input, SetOutputs& outputs)
{
    if (input.type == "sum") {
        ReadSumFile(program, set, input.base);
        // Sums can only become angle spectra here, so no output type is asked for.
        set.outputType = "pre";
        if (program.argumentMode) {
            set.outputBase = program.argumentOutput.base;
        } else {
            std::string noDirectory;
            const NameAnswer answer = AskName("Enter output file", kPreFilter, noDirectory, "pre");
            if (answer.name.empty()) throw SetAbandoned{};
            set.outputBase = ParseOutputName(answer.name).base;
        }
    } else {
        ReadRawSet(program, set, input.base);
        // Every position needs data before statistics or normalisation make sense; a series of one
        // run leaves the second position empty when there are two.
        for (const auto& runs : set.positions)
            if (runs.empty()) throw SetAbandoned{"Program requires minimum 1 run in each position!"};
        if (program.argumentMode) {
            set.outputType = program.argumentOutput.type;
            set.outputBase = program.argumentOutput.base;
        } else {
            SkipDialogue(program, set);
            if (!AskYesDefault("Output this set ?")) throw SetAbandoned{};
            std::string answer = AskLine(1, "Angle or channel output", "[A]/C", 7);
            UpperCase(answer);
            // Only C, in either case, selects channel output; a blank or any other answer gives
            // angles.
            set.outputType = answer == "C" ? "sum" : "pre";
            std::string noDirectory;
            const NameAnswer name = AskName("Enter output file", set.outputType == "sum" ? kSumFilter : kPreFilter,
                                            noDirectory, set.outputType);
            if (name.name.empty()) throw SetAbandoned{};
            set.outputBase = ParseOutputName(name.name).base;
        }
        // Caught before WriteRunLog, so an output name with an unknown extension creates no files.
        if (set.outputType.empty()) throw SetAbandoned{"Unknown output file extension"};
        WriteRunLog(program, set, outputs);
        Normalise(program, set);
    }
    WriteOutput(program, set, outputs);
    outputs.Commit();
}

}  // namespace

// ---------------------------------------------------------------- public routines

float CorrectedMonitor(float monitor, float countTime, float rateFactor, float deadTime, bool& usable)
{
    // Corrects for counts lost to dead time; its sign picks the formula. With monitor 1000, time
    // 10 and factor 1 the rate is 100: a dead time of 0.001 gives 1000 / 0.9, about 1111, and
    // -0.001 gives 1000 * exp(0.1), about 1105. Without a positive count time, or with zero dead
    // time, the monitor is returned unchanged.
    float corrected = monitor;
    if (countTime > 0) {
        const float rate = rateFactor * monitor / countTime;
        if (deadTime > 0) {
            const float remaining = 1.0f - rate * deadTime;
            // At or beyond saturation the formula has no meaning; the 0 makes the result unusable.
            corrected = remaining > 0 ? monitor / remaining : 0.0f;
        } else if (deadTime < 0) {
            corrected = monitor * std::exp(-rate * deadTime);
        }
    }
    // Also rejects NaN, which fails the comparisons, and an exponential that overflowed to
    // infinity.
    usable = monitor > 0 && corrected > 0 && std::isfinite(corrected);
    return corrected;
}

// Adds one detector's counts over the runs in use and divides by their corrected monitors. Each
// run.summed must hold at least detector * kSummedChannels values, and run.monitor must not be
// zero, which ReadSeries ensures by its usable check.
void NormaliseSums(const std::vector<GatherRun>& runs, int detector, float rateFactor, std::vector<float>& y,
                   std::vector<float>& e)
{
    y.assign(kSummedChannels, 0.0f);
    e.assign(kSummedChannels, 0.0f);
    std::vector<float> sum(kSummedChannels, 0.0f);
    float monitors = 0, weights = 0;
    const std::size_t offset = static_cast<std::size_t>(detector - 1) * kSummedChannels;
    for (const GatherRun& run : runs) {
        if (run.skipped) continue;
        const float* counts = run.summed.data() + offset;
        for (int k = 0; k < kSummedChannels; ++k) sum[static_cast<std::size_t>(k)] += counts[k];
        monitors += run.correctedMonitor;
        // Contribution to the variance of the monitor total: the correction scales the monitor by
        // corrected / monitor, so its variance scales by the square of that ratio.
        weights += run.correctedMonitor * run.correctedMonitor / run.monitor;
    }
    // With no run in use y and e stay at the zeros assigned above.
    if (!(monitors > 0)) return;
    // Dividing by rateFactor turns monitor units back into counts for the statistics. Without a
    // positive factor the monitor's share of the error is left out.
    const float factor = rateFactor > 0 ? weights / monitors / rateFactor : 0.0f;
    for (std::size_t k = 0; k < kSummedChannels; ++k) {
        y[k] = sum[k] / monitors;
        // Combines the counting errors of detector and monitor. One run with monitor and corrected
        // monitor 100, factor 1 and 400 counts gives y = 4, weights / monitors = 1 and e = sqrt((4
        // + 16) / 100), about 0.45. A channel without counts gets an error of 0.
        e[k] = std::sqrt((y[k] + y[k] * y[k] * factor) / monitors);
    }
}

namespace {
// The part of a name after its last directory separator.
std::size_t NameStart(std::string_view name)
{
    // For "d/abc01.raw" this gives 2; a name without a separator starts at 0.
    const auto separator = name.find_last_of(kSeparators);
    return separator == std::string_view::npos ? 0 : separator + 1;
}
}  // namespace

GatherArguments ReadGatherArguments()
{
    GatherArguments arguments;
    std::string argument;
    GetArgument(1, argument);
    arguments.input = ParseInputName(argument, false);
    if (ArgumentCount() >= 2) GetArgument(2, arguments.output);
    // A missing or blank output name reuses the input base, which becomes angle output if it has
    // no extension of its own.
    if (Trimmed(arguments.output).empty()) arguments.output = arguments.input.base;
    if (ParseOutputName(arguments.output).type == "sum" && arguments.input.type == "sum")
        windowed::ErrorStop("Illegal combination");
    return arguments;
}

// Splits a name into base and type. The base keeps its directory: "d/abc01.raw" with dropRunDigits
// gives "d/abc" and "RAW". An unknown extension leaves the type empty for the caller to refuse.
// Callers compare the type exactly, so the case of "RAW" and "sum" matters.
InputName ParseInputName(std::string_view name, bool dropRunDigits)
{
    const std::string trimmed(Trimmed(name));
    const std::size_t start = NameStart(trimmed);
    const auto dot = trimmed.find_last_of('.');
    // A dot before the file part belongs to a directory, as in "run.1/abc". Without an extension
    // the name is taken whole as a raw base, and its digits are kept even when dropRunDigits is
    // set.
    if (dot == std::string::npos || dot < start) return {"RAW", trimmed};
    const std::string extension = LowerCased(std::string_view(trimmed).substr(dot));
    InputName result;
    if (extension.find(".sum") != std::string::npos) result.type = "sum";
    if (extension.find(".raw") != std::string::npos) result.type = "RAW";
    result.base = trimmed.substr(0, dot);
    if (dropRunDigits && result.type == "RAW")
        result.base = result.base.substr(0, result.base.size() >= start + 2 ? result.base.size() - 2 : start);
    return result;
}

// Like ParseInputName, but a name without an extension means "pre", and an extension other than
// .sum or .pre leaves the type empty.
OutputBaseAndType ParseOutputName(std::string_view name)
{
    const std::string trimmed(Trimmed(name));
    const std::size_t start = NameStart(trimmed);
    const auto dot = trimmed.find_last_of('.');
    if (dot == std::string::npos || dot < start) return {"pre", trimmed};
    const std::string extension = LowerCased(std::string_view(trimmed).substr(dot));
    OutputBaseAndType result;
    if (extension.find(".sum") != std::string::npos) result.type = "sum";
    else if (extension.find(".pre") != std::string::npos) result.type = "pre";
    result.base = trimmed.substr(0, dot);
    return result;
}

// Order matters: the start call decides the mode, the arguments must be read before their base is
// used as the data name, and the calibration must be loaded before the first set is treated.
void RunRawGather()
{
    Program program;
    program.argumentMode = StartGatherProgram("RawGather", "v4.0", program.format);
    if (program.argumentMode) ReadArguments(program);
    ReadCalibrationFile(program);

    program.directory = AskRawDirectory("VEXA_RAW", program.argumentMode);
    if (program.argumentMode) program.dataName = program.argumentInput.base;
    // The lambda treats one set from the current directory and dataName. SetAbandoned leaves
    // TreatDataSet through it, so it reaches this call.
    TreatDataSets(program.argumentMode, kDataFilter, program.directory, program.dataName,
                  [&] { TreatDataSet(program); });
    // The normal way out uses the same routine as a fatal error, only with a different text.
    windowed::ErrorStop("Normal end");
}
