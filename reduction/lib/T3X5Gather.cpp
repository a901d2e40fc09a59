/*
 * Turns raw scans recorded against an encoder into two-theta spectra, one for each slot and
 * detector, corrected for odd count times and divided by the detector's normalisation factor.
 * RunT3X5Gather reads and checks the calibration and then hands TreatDataSet to the loop over data
 * sets. ReadDataSet fills the slots, correcting each block as it arrives, and WriteDataSet
 * converts encoder values to angles and writes the spectra. Trouble with one data set is thrown as
 * SetAbandoned, while an unusable calibration goes to windowed::ErrorStop. Rows count from 0 in
 * the arrays, detectors from 1.
 */
#include "reduction/T3X5Gather.h"

#include "fileio_WIN/CarriageControl.h"
#include "fileio_WIN/DataFormats.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"
#include "reduction/GatherDialogue.h"
#include "reduction/RawGather.h"
#include "reduction/RunBlock.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr const char* kRawFilter = "Raw Data Files(*.raw):*.raw:All Files(*.*):*.*";
constexpr const char* kSqFilter = "Sq Files(*.sq):*.sq:All Files(*.*):*.*";
constexpr double kRadiansPerDegree = 0.017453292;

// Lives for the whole run, so a directory given with one file name in ReadDataSet still applies to
// the names that follow.
struct Program {
    bool argumentMode = false;
    std::string format = std::string(7, ' ');
    GatherCalibration calibration;
    std::string directory;
    std::string dataName;
    // Argument mode: the input and the output file.
    InputName argumentInput;
    std::string argumentOutput;
};

// A block of the data set with the errors of its counts (laid out as the counts) and the rows
// in use (a count time above 0).
struct Slot {
    // A row of the counts takes kRowStride places whatever the number of detectors, so detector d
    // of row i stands at i * kRowStride + d - 1.
    RunBlock block;
    std::vector<float> errors;
    std::vector<bool> inUse;
};

const ReductionCalibration& CalibrationOf(const Program& program) { return program.calibration.calibration; }

// The output name gets its .sq ending here, so TreatDataSet can use it as it stands in argument
// mode.
void ReadArguments(Program& program)
{
    GatherArguments arguments = ReadGatherArguments();
    program.argumentInput = std::move(arguments.input);
    program.argumentOutput = SqOutputName(arguments.output);
}

// The channel limits of position 1 serve as encoder limits here. Correction and writing both take
// their rows from this function and must agree: a row outside the corrected range has error 0 and
// would enter a spectrum with it.
RowRange DetectorRows(const ReductionCalibration& c, const RunBlock& block, int detector)
{
    return RowsInRange(block.encoder, static_cast<float>(c.FirstChannel(1, detector)),
                       static_cast<float>(c.LastChannel(1, detector)));
}

// The count-time correction of every detector of a block just read. Steps without a
// positive count time are left out, with a note.
void CorrectBlock(const ReductionCalibration& c, const std::string& fileName, int slotNumber, Slot& slot)
{
    RunBlock& block = slot.block;
    const std::size_t rows = static_cast<std::size_t>(block.rows);
    slot.inUse.assign(rows, true);
    for (std::size_t i = 0; i < rows; ++i) {
        // A count time that is not a number fails this comparison too, so its row is left out like
        // one with zero time.
        if (block.countTime[i] > 0) continue;
        slot.inUse[i] = false;
        WriteControlled(kScreenUnit, "(1X,A)",
                        "Raw file " + fileName + ", row " + std::to_string(i + 1) + " of slot " +
                            std::to_string(slotNumber) + " (line " + std::to_string(block.line[i]) + "): count time " +
                            std::string(Stripped(FreeFormatString(block.countTime[i]))) +
                            " is not positive; the step is left out");
    }
    slot.errors.assign(block.counts.size(), 0.0f);
    std::vector<float> counts(rows), errors(rows);
    for (int d = 1; d <= c.detectors; ++d) {
        const std::size_t column = static_cast<std::size_t>(d - 1);
        for (std::size_t i = 0; i < rows; ++i) counts[i] = block.counts[i * kRowStride + column];
        // The correction works on one plain column, hence the copying out of and back into the
        // strided table. The count times are only read, so correcting one detector does not alter
        // the times by which the next is judged. Rows outside the detector's range come back with
        // their count unchanged and error 0.
        CorrectCountTimes(block.countTime, DetectorRows(c, block, d), counts, errors);
        for (std::size_t i = 0; i < rows; ++i) {
            block.counts[i * kRowStride + column] = counts[i];
            slot.errors[i * kRowStride + column] = errors[i];
        }
    }
}

// Reads the files of one data set into its slots.
void ReadDataSet(Program& program, std::vector<Slot>& slots, InputName input)
{
    const ReductionCalibration& c = CalibrationOf(program);
    while (true) {
        EndProgressLine();
        // This catches a further file asked for when the slots are already full. The test after
        // push_back catches a file that goes on past the last slot.
        if (static_cast<int>(slots.size()) >= kMaxSlots) throw SetAbandoned{"Maximum no of runs is " + I3(kMaxSlots)};
        const std::string name = AddExtension(program.directory + input.base, input.type);
        const int opened = OpenRead(kGatherTextUnit, name, "");
        // A file that is not there is asked for again; one that is there but cannot be read
        // stops the program naming it.
        if (opened != 0 && !IsNoSuchFile(opened))
            windowed::ErrorStop("Cannot read raw file " + name + " (" + OpenStatusText(opened) + ")");
        if (opened == 0) {
            WriteControlled(kScreenUnit, "(2A)", "+Reading ", name);
            EndProgressLine();
            RunBlockFile file(kGatherTextUnit, UnitPath(kGatherTextUnit));
            while (true) {
                Slot slot;
                int status = 0;
                const int slotNumber = static_cast<int>(slots.size()) + 1;
                ReadRunBlock(file, 1, c.detectors, kRowStride, slot.block, status);
                // A malformed block gives up the whole data set, including the slots already
                // filled from earlier files. It is tested before the negative statuses, which end
                // the file quietly.
                if (status == kRunBlockMalformed) throw SetAbandoned{file.Problem()};
                WriteControlled(kScreenUnit, "(A)", FreeFormatString(slot.block.rows, slotNumber, status));
                // A negative status means no block was delivered, so the slot is dropped without
                // being corrected or stored.
                if (status < 0) break;
                CorrectBlock(c, file.name(), slotNumber, slot);
                slots.push_back(std::move(slot));
                // Leaving before the limit test lets the last block of a file fill the last slot.
                // With the order reversed, a data set of exactly kMaxSlots blocks would be
                // abandoned.
                if (status == kRunBlockLast) break;
                if (static_cast<int>(slots.size()) >= kMaxSlots)
                    throw SetAbandoned{"Maximum no of runs is " + I3(kMaxSlots)};
            }
            CloseUnit(kGatherTextUnit);
        }
        // With arguments there is one input and nobody to ask, so a missing file ends the set
        // instead of leading to a question.
        if (program.argumentMode) {
            if (slots.empty()) throw SetAbandoned{"Can't read file " + name};
            return;
        }
        while (true) {
            NameAnswer answer = slots.empty()
                                    ? (WriteControlled(kScreenUnit, "(1X,2A)", "Can't read file ", name),
                                       AskName("Enter data filename", kRawFilter, program.directory, "raw"))
                                    : AskName("Enter additional data filename", kRawFilter, program.directory, "raw");
            // An empty answer ends the data set. If no slot was filled by then, TreatDataSet
            // returns without asking for an output.
            if (answer.name.empty()) return;
            if (answer.directoryLength > 0) program.directory = answer.Directory();
            input = ParseInputName(answer.File(), false);
            if (!input.type.empty()) break;
            WriteControlled(kScreenUnit, "(1X,A)", "Unknown input file extension");
        }
    }
}

// Opens the output, then writes the spectra slot by slot and, within a slot, detector by detector.
// Commit comes last; a SetAbandoned thrown before it makes TreatDataSet call Discard.
void WriteDataSet(const Program& program, const std::vector<Slot>& slots, const std::string& name, SetOutputs& outputs)
{
    const ReductionCalibration& c = CalibrationOf(program);
    outputs.Check(name);
    // Every spectrum must fit the file's sections: the largest block decides.
    int largest = 1;
    for (const Slot& slot : slots) largest = std::max(largest, slot.block.rows);
    int status = 0;
    OpenSpectrumOutput(name, program.format, largest, status);
    if (status > 1)
        throw SetAbandoned{"HVZP file error " + I3(status) +
                           (SpectrumFailureDetail().empty() ? "" : ": " + SpectrumFailureDetail())};
    outputs.SpectrumOutputOpened();

    const EncoderGeometry geometry(c);
    EndProgressLine();
    for (int d = 1; d <= c.detectors; ++d) {
        const float factor = c.Normalisation(d);
        if (factor == 0 || !std::isfinite(factor))
            WriteControlled(kScreenUnit, "(1X,A)",
                            "Detector " + std::to_string(d) + " has the normalisation factor " +
                                std::string(Stripped(FreeFormatString(factor))) + ": its spectra have no points");
    }
    for (const Slot& slot : slots) {
        const RunBlock& block = slot.block;
        for (int d = 1; d <= c.detectors; ++d) {
            Spectrum s;
            s.instrument = "T3X5";
            s.user = "user";
            s.runNumber = 1;
            s.spectrumNumber = d;
            s.title = "title";
            s.runDate = "2000-01-01";
            s.xCaption = " Two theta";
            s.yCaption = " Monitor normalised counts";
            s.histogram = false;
            const float factor = c.Normalisation(d);
            const RowRange range = DetectorRows(c, block, d);
            // Dividing by a zero or non-finite factor would give useless ordinates, so such a
            // detector keeps empty vectors. The user was told once above, before the loop over the
            // slots.
            if (factor != 0 && std::isfinite(factor)) {
                for (int i = range.first; i <= range.last; ++i) {
                    const std::size_t row = static_cast<std::size_t>(i);
                    if (!slot.inUse[row]) continue;
                    const float twoTheta = geometry.TwoTheta(d, block.encoder[row]);
                    // The limits apply to the signed angle, so -20 degrees is outside a range of 5
                    // to 120. Written as a negated test, it also drops an angle that is not a
                    // number.
                    if (!(c.smallestAngle <= twoTheta && twoTheta <= c.largestAngle)) continue;
                    const std::size_t at = row * kRowStride + static_cast<std::size_t>(d - 1);
                    s.x.push_back(twoTheta);
                    s.y.push_back(block.counts[at] / factor);
                    s.e.push_back(slot.errors[at] / factor);
                }
            }
            // A spectrum without points is still written, so two slots of ten detectors give
            // twenty spectra and the order alone tells which is which.
            s.n = static_cast<int>(s.y.size());
            WriteControlled(kScreenUnit, "(A,I2,2A)", "+Writing detector ", d, " to ", name);
            WriteSpectrumChecked(s);
        }
    }
    EndProgressLine();
    outputs.Commit();
}

void TreatDataSet(Program& program)
{
    const InputName input = program.argumentMode ? program.argumentInput : ParseInputName(program.dataName, false);
    if (input.type.empty()) throw SetAbandoned{"Unknown input file extension"};
    std::vector<Slot> slots;
    ReadDataSet(program, slots, input);
    if (slots.empty()) return;

    std::string name = program.argumentOutput;
    if (!program.argumentMode) {
        // The answer only decides whether the notice appears: an empty line counts as F, and every
        // answer leads on to the HVZP output.
        std::string answer = AskLine(1, "FullProf or HVZP output", "[F]/N", 7);
        UpperCase(answer);
        if (answer.empty() || answer == "F") {
            WriteControlled(kScreenUnit, "(A)", FreeFormatString("Sorry, this option not yet available, "));
            WriteControlled(kScreenUnit, "(A)", FreeFormatString("output will be to HVZP format"));
            WriteControlled(kScreenUnit, "(A)", FreeFormatString("Please run RawMerge to obtain FP data file"));
        }
        // The output question starts from an empty directory of its own, so the raw-data directory
        // plays no part in the output name.
        std::string noDirectory;
        const NameAnswer output = AskName("Enter output file", kSqFilter, noDirectory, "sq");
        if (output.name.empty()) return;
        name = SqOutputName(output.name);
    }
    SetOutputs outputs;
    try {
        WriteDataSet(program, slots, name, outputs);
    } catch (const SetAbandoned&) {
        outputs.Discard();
        throw;
    }
}

}  // namespace

// ---------------------------------------------------------------- public routines

RowRange RowsInRange(const std::vector<float>& encoder, float low, float high)
{
    RowRange range;
    const int rows = static_cast<int>(encoder.size());
    // The starting values 0-based rows and -1 describe an empty range and stay when no row
    // qualifies. Encoders 10, 20, 30, 40 with limits 15 and 35 give rows 1 to 2; encoders 10 and
    // 40 give first 1 and last 0, again empty. Only the two ends are searched, so the encoder must
    // rise with the row for the rows between them to lie within the limits.
    range.first = rows;
    for (int i = 0; i < rows; ++i)
        if (encoder[static_cast<std::size_t>(i)] >= low) {
            range.first = i;
            break;
        }
    range.last = -1;
    for (int i = rows - 1; i >= 0; --i)
        if (encoder[static_cast<std::size_t>(i)] <= high) {
            range.last = i;
            break;
        }
    return range;
}

// Gives each row in the range the square root of its count as error, and rescales count and error
// where the row's count time stands far from those of its neighbours. The neighbours' times are
// always the recorded ones, so the result does not depend on the order of the rows.
void CorrectCountTimes(const std::vector<float>& countTime, RowRange range, std::vector<float>& counts,
                       std::vector<float>& errors)
{
    errors.assign(counts.size(), 0.0f);
    if (range.Empty()) return;
    const bool fewRows = range.Count() < 9;
    for (int i = range.first; i <= range.last; ++i) {
        const std::size_t row = static_cast<std::size_t>(i);
        const float time = countTime[row];
        if (!(time > 0)) continue;
        // The window is nine rows, shifted inwards at the ends so that it keeps its length. In a
        // range of rows 10 to 30, row 10 uses 10 to 18, row 20 uses 16 to 24 and row 30 uses 22 to
        // 30. A range of fewer than nine rows is used whole.
        const int a = fewRows ? range.first : std::min(std::max(range.first, i - 4), range.last - 8);
        const int b = fewRows ? range.last : std::max(std::min(range.last, i + 4), range.first + 8);
        double sum = 0, squares = 0;
        int used = 0;
        for (int j = a; j <= b; ++j) {
            const double t = countTime[static_cast<std::size_t>(j)];
            // The row itself is left out, since its own odd time would widen the spread it is
            // judged against.
            if (j == i || !(t > 0)) continue;
            sum += t;
            squares += t * t;
            ++used;
        }
        const float count = counts[row];
        const float root = std::sqrt(std::max(count, 0.0f));
        errors[row] = root;
        // Without a usable neighbour there is no mean to compare with, so the count stays and the
        // error is its plain square root.
        if (used == 0) continue;
        const double mean = sum / used;
        const double variance = squares / used - mean * mean;
        const double deviation = time - mean;
        // This is a limit of ten standard deviations, squared to avoid a root. Neighbours all at
        // 10 give variance 0, so a time of 20 passes it: the factor is 0.5, and a count of 400
        // with error 20 becomes 200 with error 10.
        if (deviation * deviation > 100.0 * variance) {
            const double factor = mean / time;
            errors[row] = static_cast<float>(factor * root);
            counts[row] = static_cast<float>(factor * count);
        }
    }
}

EncoderGeometry::EncoderGeometry(const ReductionCalibration& calibration) : calibration_(calibration)
{
    const auto& offset = calibration.sampleOffset;  // sx, sy, sz
    const auto& g = calibration.geometry;           // g1, g2, g3 = Zs, Ys, Xs
    // The axes are along the beam, sideways and up, while the sample offsets are stored as sx, sy,
    // sz; hence offset 2 goes to component 1 and offset 1 to component 2. TwoTheta must use the
    // same order. With all offsets and references zero the vector is (200, 0, 0).
    beam_[0] = static_cast<double>(offset[0]) - (static_cast<double>(g[2]) - 200.0);
    beam_[1] = static_cast<double>(offset[2]) - g[0];
    beam_[2] = static_cast<double>(offset[1]) - g[1];
    beamLength_ = std::sqrt(beam_[0] * beam_[0] + beam_[1] * beam_[1] + beam_[2] * beam_[2]);
}

// The angle is in radians: a straight line in the encoder, the detector's own offset and up to two
// sine terms. Each term takes three places of encoderTerms: amplitude, frequency and phase.
double EncoderGeometry::DetectorAngle(int detector, float encoder) const
{
    const ReductionCalibration& c = calibration_;
    const double e = encoder;
    double angle = c.encoderGain * e + c.detectorAngle[static_cast<std::size_t>(detector - 1)] + c.angleOffset;
    for (std::size_t term = 0; term < 2; ++term) {
        const double amplitude = c.encoderTerms[3 * term];
        if (amplitude == 0) continue;
        angle += amplitude * std::sin(c.encoderTerms[3 * term + 1] * e - c.encoderTerms[3 * term + 2]);
    }
    return angle;
}

// Measures the angle at the sample between the beam vector and the line to the detector, so sample
// offsets shift the result. With no offsets, height 0 and a detector angle of 30 degrees, it
// returns 30.
float EncoderGeometry::TwoTheta(int detector, float encoder) const
{
    const ReductionCalibration& c = calibration_;
    const std::size_t d = static_cast<std::size_t>(detector - 1);
    const double angle = DetectorAngle(detector, encoder);
    const double distance = c.detectorDistance[d];
    const double p[3] = {distance * std::cos(angle) - c.sampleOffset[0], distance * std::sin(angle) - c.sampleOffset[2],
                         static_cast<double>(c.detectorHeight[d]) - c.sampleOffset[1]};
    const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // Rounding can push the cosine of nearly parallel vectors just past 1, where acos has no
    // result; the clamp prevents that.
    const double cosine =
        std::clamp((p[0] * beam_[0] + p[1] * beam_[1] + p[2] * beam_[2]) / (length * beamLength_), -1.0, 1.0);
    const double twoTheta = std::acos(cosine) / kRadiansPerDegree;
    // acos cannot tell the two sides of the beam apart, so the sign is taken from the detector
    // angle.
    return static_cast<float>(angle < 0 ? -twoTheta : twoTheta);
}

std::string SqOutputName(std::string_view name) { return ParseOutputName(name).base + ".sq"; }

void RunT3X5Gather()
{
    Program program;
    program.argumentMode = StartGatherProgram("T3X5Gather", "v1.0", program.format);
    if (program.argumentMode) ReadArguments(program);
    program.calibration = ReadGatherCalibration("T3X5_CAL_CUR", program.argumentMode);
    const ReductionCalibration& c = CalibrationOf(program);
    // A detector beyond kRowStride would index into the next row of the counts, so this must be
    // settled before a block is read.
    if (c.detectors > kRowStride)
        windowed::ErrorStop("Calibration file " + program.calibration.name + " has " + std::to_string(c.detectors) +
                            " detectors; the raw files hold at most " + std::to_string(kRowStride));
    // TwoTheta divides by this length, so zero would leave every angle undefined.
    const double beam = EncoderGeometry(c).BeamLength();
    if (!(beam > 0) || !std::isfinite(beam))
        windowed::ErrorStop("Calibration file " + program.calibration.name +
                            ": the beam reference and the sample offsets give no beam direction");

    program.directory = AskRawDirectory("T3X5_RAW", program.argumentMode);
    if (program.argumentMode) program.dataName = program.argumentInput.base;
    TreatDataSets(program.argumentMode, kRawFilter, program.directory, program.dataName,
                  [&] { TreatDataSet(program); });
    windowed::ErrorStop("Normal end");
}
