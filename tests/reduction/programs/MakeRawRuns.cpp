// Writes a calibration file or raw runs of either diffractometer with chosen values.
//   MakeRawRuns cal FILE [version=3|1] [positions=M] [detectors=N] [monitordeadtime=US] [rate=C]
//                        [limits=LOW,HIGH]
//   MakeRawRuns runs BASE FIRST LAST [detectors=N] [monitor=M] [time=T] [encoder=E] [older]
//                        [counts=constant:V | linear:A,B | peaks:FLAT,CHANNEL,HEIGHT,WIDTH[,...]]
//   MakeRawRuns t3x5cal FILE [detectors=N] [gain=MDEG] [offset=DEG] [limits=LOW,HIGH]
//                           [encoder=LOW,HIGH]
//   MakeRawRuns t3x5raw FILE [detectors=N] [form=keyword|older23|older] [blocks=K]
//                           [steps=FIRST,STEP,COUNT] [time=T] [outlier=ROW,TIME] [counts=V]
// Run i of the series is BASE followed by i in two digits and ".raw"; linear counts are
// A + B * channel; the peaks are Gaussians at raw channels on a flat background.
#include "tests/reduction/RawRunWriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Matches only when the argument starts with the name and its equals sign, so a longer option that
// merely begins with the same letters is not taken. On a mismatch `value` keeps its old content,
// which lets callers try one name after another with the same string.
bool Option(const std::string& argument, const std::string& name, std::string& value)
{
    if (argument.rfind(name + "=", 0) != 0) return false;
    value = argument.substr(name.size() + 1);
    return true;
}

// Splits at commas and converts each piece with atof, so a piece that is no number counts as 0
// instead of being refused. Callers can check only how many values came back: "20,150" gives two,
// "20," gives 20 and 0, and an empty text gives a single 0.
std::vector<double> Numbers(const std::string& text)
{
    std::vector<double> values;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        // Without a further comma the length is npos minus start, which substr cuts off at the end
        // of the text.
        values.push_back(std::atof(text.substr(start, comma - start).c_str()));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return values;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps the line ends exactly as the text holds them, on Windows too.
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing before the test flushes the buffer, so a write that fails only at that point still
    // gives false and the message.
    out.close();
    if (!out) std::fprintf(stderr, "MakeRawRuns: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

// Returns the exit status along with printing the text, so a caller can refuse an argument with
// `return Usage()`. Status 2 means bad arguments; 1 is kept for a file that could not be written.
int Usage()
{
    std::fprintf(stderr, "usage: MakeRawRuns cal FILE [options] | MakeRawRuns runs BASE FIRST LAST [options] |\n"
                         "       MakeRawRuns t3x5cal FILE [options] | MakeRawRuns t3x5raw FILE [options]\n");
    return 2;
}

int MakeT3X5Calibration(const std::vector<std::string>& args)
{
    rawruns::T3X5CalibrationSpec plan;
    std::string value;
    // Held back until all options are read, because the number of copies depends on `detectors`,
    // which may come later on the command line.
    std::vector<double> encoder;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (Option(args[i], "detectors", value)) plan.detectors = std::atoi(value.c_str());
        else if (Option(args[i], "gain", value)) plan.encoderGain = std::strtof(value.c_str(), nullptr);
        else if (Option(args[i], "offset", value)) plan.angleOffset = std::strtof(value.c_str(), nullptr);
        else if (Option(args[i], "limits", value)) {
            const auto limits = Numbers(value);
            if (limits.size() != 2) return Usage();
            plan.smallestAngle = static_cast<float>(limits[0]);
            plan.largestAngle = static_cast<float>(limits[1]);
        } else if (Option(args[i], "encoder", value)) {
            encoder = Numbers(value);
            if (encoder.size() != 2) return Usage();
        } else return Usage();
    }
    // Every detector gets the same pair: detectors=3 with encoder=100,900 gives three entries of
    // 100 and 900. Without the option the plan's own limits stay.
    if (!encoder.empty())
        plan.encoderLimits.assign(static_cast<std::size_t>(plan.detectors),
                                  {static_cast<int>(encoder[0]), static_cast<int>(encoder[1])});
    return WriteFile(args[1], rawruns::T3X5CalibrationText(plan)) ? 0 : 1;
}

int MakeT3X5Raw(const std::vector<std::string>& args)
{
    rawruns::T3X5RawSpec plan;
    std::string value;
    int blocks = 1;
    // First value, step and number of steps; an option replaces all three together.
    std::vector<double> steps{0, 1, 10};
    double time = 1, counts = 100;
    std::vector<double> outlier;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (Option(args[i], "detectors", value)) plan.detectors = std::atoi(value.c_str());
        else if (Option(args[i], "blocks", value)) blocks = std::atoi(value.c_str());
        else if (Option(args[i], "time", value)) time = std::atof(value.c_str());
        else if (Option(args[i], "counts", value)) counts = std::atof(value.c_str());
        else if (Option(args[i], "form", value)) {
            if (value == "keyword") plan.form = rawruns::T3X5Form::Keyword;
            else if (value == "older23") plan.form = rawruns::T3X5Form::Older23;
            else if (value == "older") plan.form = rawruns::T3X5Form::OlderColumns;
            else return Usage();
        } else if (Option(args[i], "steps", value)) {
            steps = Numbers(value);
            if (steps.size() != 3) return Usage();
        } else if (Option(args[i], "outlier", value)) {
            outlier = Numbers(value);
            if (outlier.size() != 2) return Usage();
        } else return Usage();
    }
    // Each block is built from the same steps, time and counts, so the blocks differ in nothing
    // set here, and an outlier appears in all of them.
    for (int b = 0; b < blocks; ++b) {
        rawruns::T3X5Block block = rawruns::T3X5Block::Steps(steps[0], steps[1], static_cast<int>(steps[2]), time);
        block.counts = [counts](int, int) { return counts; };
        // The row counts from 0. Without an outlier it is set to the size of the list, which the
        // next test rejects; a row past the end is dropped in the same way, without a message.
        const auto row = outlier.empty() ? block.countTime.size() : static_cast<std::size_t>(outlier[0]);
        if (row < block.countTime.size()) block.countTime[row] = outlier[1];
        plan.blocks.push_back(block);
    }
    return WriteFile(args[1], rawruns::T3X5RawText(plan)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // Ensures that the mode and the file or base name exist before args[0] and args[1] are used
    // below.
    if (args.size() < 2) return Usage();
    std::string value;
    if (args[0] == "cal") {
        rawruns::CalibrationSpec plan;
        for (std::size_t i = 2; i < args.size(); ++i) {
            if (Option(args[i], "version", value)) plan.version = std::atoi(value.c_str());
            else if (Option(args[i], "positions", value)) plan.positions = std::atoi(value.c_str());
            else if (Option(args[i], "detectors", value)) plan.detectors = std::atoi(value.c_str());
            else if (Option(args[i], "monitordeadtime", value)) plan.monitorDeadTime = std::strtof(value.c_str(), nullptr);
            else if (Option(args[i], "rate", value)) plan.monitorRateFactor = std::strtof(value.c_str(), nullptr);
            else if (Option(args[i], "limits", value)) {
                const auto limits = Numbers(value);
                if (limits.size() != 2) return Usage();
                plan.smallestAngle = static_cast<float>(limits[0]);
                plan.largestAngle = static_cast<float>(limits[1]);
            } else return Usage();
        }
        return WriteFile(args[1], rawruns::CalibrationText(plan)) ? 0 : 1;
    }
    if (args[0] == "t3x5cal") return MakeT3X5Calibration(args);
    if (args[0] == "t3x5raw") return MakeT3X5Raw(args);
    if (args[0] != "runs" || args.size() < 4) return Usage();
    const std::string base = args[1];
    const int first = std::atoi(args[2].c_str()), last = std::atoi(args[3].c_str());
    int detectors = 12;
    // One specification serves the whole series: the options fill it once and each file is written
    // from it.
    rawruns::RunSpec run;
    for (std::size_t i = 4; i < args.size(); ++i) {
        if (Option(args[i], "detectors", value)) detectors = std::atoi(value.c_str());
        else if (Option(args[i], "monitor", value)) run.monitor = std::strtof(value.c_str(), nullptr);
        else if (Option(args[i], "time", value)) run.countTime = std::strtof(value.c_str(), nullptr);
        else if (Option(args[i], "encoder", value)) run.encoder = std::atoi(value.c_str());
        else if (args[i] == "older") run.cycleRecord = false;
        else if (Option(args[i], "counts", value)) {
            const auto colon = value.find(':');
            if (colon == std::string::npos) return Usage();
            const std::string kind = value.substr(0, colon);
            const std::vector<double> numbers = Numbers(value.substr(colon + 1));
            if (kind == "constant" && numbers.size() == 1) {
                const long long c = std::llround(numbers[0]);
                run.counts = [c](int, int) { return c; };
            } else if (kind == "linear" && numbers.size() == 2) {
                // Copied into the lambda because `numbers` is gone by the time the counts are
                // asked for. With linear:10,0.5 channel 3 gives 11.5, which llround takes to 12.
                const double a = numbers[0], b = numbers[1];
                run.counts = [a, b](int, int c) { return static_cast<long long>(std::llround(a + b * c)); };
            } else if (kind == "peaks" && numbers.size() % 3 == 1) {
                std::vector<rawruns::Peak> peaks;
                for (std::size_t k = 1; k + 2 < numbers.size() + 1; k += 3) peaks.push_back({numbers[k], numbers[k + 1], numbers[k + 2]});
                run.counts = rawruns::PeakCounts(std::llround(numbers[0]), peaks);
            } else return Usage();
        } else return Usage();
    }
    // Both ends are included; a first number above the last writes nothing and still returns 0.
    // The first file that fails ends the series, and those already written stay.
    for (int i = first; i <= last; ++i) {
        char digits[8];
        // Two digits are the least, not the most: run 7 becomes "07" and run 123 stays "123".
        std::snprintf(digits, sizeof digits, "%02d", i);
        if (!WriteFile(base + digits + ".raw", rawruns::RawRunText(run, detectors))) return 1;
    }
    return 0;
}
