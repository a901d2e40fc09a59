// SumAverage: a file of accumulated sums (.gsv: per x the sums and sums of squares of up to two
// quantities over k samples) to a file of means and standard deviations (.gav), one block per
// quantity.
#include "UsefulData/ExportFiles.h"
#include "UsefulData/SampleStatistics.h"
#include "UsefulData/SumFile.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/TextRecordReader.h"
#include "fileio_WIN/Units.h"

namespace {

void RunSumAverage()
{
    DialogueChannels dialogue;  // the keyboard
    const std::string input = AskFile(dialogue, "Input file: [.gsv] ");
    const std::string path = SystemPath(NameWithExtension(input, ".gsv"));
    const int in = FreeUnit();
    if (OpenRead(in, input, ".gsv") != 0) ErrorStop("Cannot open input file " + path);
    TextRecordReader reader(in, path);
    const SumFile sums = ReadSumFile(reader);
    CloseUnit(in);

    const std::string output = AskFile(dialogue, "Output file: [.gav] ");
    const int out = CreateOutput(output, ".gav");
    const int m = sums.quantities;
    for (int j = 1; j <= m; ++j) {
        WriteFree(out, static_cast<int>(sums.rows.size()), j);
        WriteLine(out, "");
        for (const auto& row : sums.rows) {
            const MeanAndDeviation r = MeanFromSums(row[j], row[m + j], sums.samples);
            WriteFree(out, row[0], r.mean, r.deviation);
        }
    }
    CloseUnit(out);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSumAverage); }
