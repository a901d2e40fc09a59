#include "reduction/BankFlatten.h"

#include "fileio_WIN/CarriageControl.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Units.h"
#include "reduction/Smoothing.h"
#include "reduction/SmoothingRuns.h"

#include <algorithm>
#include <functional>
#include <span>

namespace {

constexpr int kReflectionCount = 9;  // N = 2 .. 18

struct Run {
    std::string format = std::string(10, ' ');
    SmoothingCalibration calibration;
    // The file each pass replaces is kept as NAME~ (the previous version of a prepared file).
    OutputGroup outputs{true};
    int blocks = 0;
    bool empty = false;
    std::string emptyInput;
    std::vector<Spectrum> emptyBlocks;  // the empty-instrument input as read
};

// Every block of an input, read before any output is written (an output may replace it).
std::vector<Spectrum> ReadWhole(Run& run, const std::string& input)
{
    std::vector<Spectrum> blocks;
    for (int b = 1; b <= run.blocks; ++b) blocks.push_back(ReadBlock(input, b, run.format));
    return blocks;
}

// One pass: each block with the empty instrument subtracted when one was given, `work` applied
// to its points, the empty instrument added back; written under the block's number.
void SmoothFile(Run& run, const std::string& input, const std::string& output, bool subtract,
                const std::function<void(Spectrum&)>& work)
{
    std::vector<Spectrum> blocks = ReadWhole(run, input);
    // The output may replace its input (the answer van reads and writes van.PRE): the file is
    // read whole, and the replaced one kept as NAME~.
    ReleaseInput(input);
    int longest = 1;
    for (const Spectrum& s : blocks) longest = std::max(longest, s.n);
    BlockWriter writer(output, run.format, longest);
    for (int b = 1; b <= run.blocks; ++b) {
        Spectrum& s = blocks[static_cast<std::size_t>(b - 1)];
        const Spectrum* reference = subtract ? &run.emptyBlocks[static_cast<std::size_t>(b - 1)] : nullptr;
        const std::size_t n = static_cast<std::size_t>(s.n);
        if (reference) {
            RequireMatchingBlock(s, input, *reference, run.emptyInput, b);
            for (std::size_t i = 0; i < n; ++i) s.y[i] -= reference->y[i];
        }
        work(s);
        Spectrum out = reference ? *reference : s;
        if (reference) {
            for (std::size_t i = 0; i < n; ++i) s.y[i] += reference->y[i];
            out.title = s.title;
            out.y = s.y;
            out.e = s.e;
        }
        out.spectrumNumber = b;
        writer.Write(out);
        WriteControlled(kScreenUnit, "(A,I2,2A)", "+     Writing block: ", b, " to file: ", output);
    }
    writer.Close();
    // The pass is finished: its output is put in place now, so a later stop keeps it.
    run.outputs.Commit();
}

void Smooth(Spectrum& s, int m) { SmoothSpectrum(s.n, s.y, 1, s.n, m); }

}  // namespace

std::vector<VanadiumReflection> PreparedReflections(const ReductionCalibration& c)
{
    return VanadiumReflections(kVanadiumLattice, kReflectionCount, c.wavelength, c.resolutionU, c.resolutionV,
                               c.resolutionW);
}

std::string PreInputName(std::string_view answer)
{
    const std::string name = AddExtension(answer, "PRE");
    const std::string existing = ResolveExistingPath(SystemPath(name));
    return existing.empty() ? name : existing;
}

std::string PreOutputName(std::string_view answer) { return OutputName(answer, ".PRE"); }

void RunBankFlatten()
{
    Run run;
    WriteSmoothingBanner("BankFlatten (v3.1)");
    ResolveFormat(run.format);
    run.calibration = AskSmoothingCalibration();
    const ReductionCalibration& c = run.calibration.calibration;
    run.blocks = c.positions * c.detectors;
    const std::vector<VanadiumReflection> reflections = PreparedReflections(c);

    WriteRecord(kScreenUnit, "");
    const std::string empty = AskFileNameOrBlank(1, "Enter MTB file", "PRE");
    if (!empty.empty()) {
        run.empty = true;
        run.emptyInput = PreInputName(empty);
        const int m = AskHalfWidth(5, run.emptyInput);
        run.emptyBlocks = ReadWhole(run, run.emptyInput);
        if (m >= 1) SmoothFile(run, run.emptyInput, PreOutputName(empty), false, [m](Spectrum& s) { Smooth(s, m); });
    }

    WriteRecord(kScreenUnit, "");
    const std::string vanadium = AskFileNameOrBlank(1, "Enter vanadium file", "PRE");
    if (vanadium.empty()) ErrorStop("No vanadium file given");
    const std::string vanadiumInput = PreInputName(vanadium);
    const int mv = AskHalfWidth(9, vanadiumInput);
    SmoothFile(run, vanadiumInput, PreOutputName(vanadium), run.empty, [&reflections, mv](Spectrum& s) {
        BridgeReflections(std::span<const float>(s.x).first(static_cast<std::size_t>(s.n)), s.y, reflections);
        Smooth(s, mv);
    });

    WriteRecord(kScreenUnit, "");
    const std::string container = AskFileNameOrBlank(1, "Enter can file", "PRE");
    if (!container.empty()) {
        const std::string containerInput = PreInputName(container);
        const int mc = AskHalfWidth(5, containerInput);
        if (mc >= 1)
            SmoothFile(run, containerInput, PreOutputName(container), run.empty, [mc](Spectrum& s) { Smooth(s, mc); });
    }
}
