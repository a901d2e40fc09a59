// SumAverage: a file of accumulated sums (.gsv: per x the sums and sums of squares of up to two
// quantities over k samples) to a file of means and standard deviations (.gav), one block per
// quantity.
#include "UsefulData/ExportFiles.h"
#include "UsefulData/SampleStatistics.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/TextRecordReader.h"
#include "fileio_WIN/Units.h"

#include <vector>

namespace {

constexpr int kMaxRows = 30000;
constexpr int kMaxQuantities = 2;

void RunSumAverage()
{
    DialogueChannels dialogue;  // the keyboard
    const std::string input = AskFile(dialogue, "Input file: [.gsv] ");
    const std::string path = SystemPath(NameWithExtension(input, ".gsv"));
    const int in = FreeUnit();
    if (OpenRead(in, input, ".gsv") != 0) ErrorStop("Cannot open input file " + path);
    TextRecordReader reader(in, path);
    int n = 0, m = 0, k = 0, unused = 0;
    if (reader.Read(n, m) != 0) StopReading(reader);
    if (n < 0 || n > kMaxRows)
        ErrorStop("File " + path + " holds " + std::to_string(n) + " rows: 0 to " + std::to_string(kMaxRows) +
                  " can be taken");
    if (m < 0 || m > kMaxQuantities)
        ErrorStop("File " + path + " holds " + std::to_string(m) + " quantities: 0 to " +
                  std::to_string(kMaxQuantities) + " can be taken");
    if (reader.Read(k, unused) != 0) StopReading(reader);
    if (k <= 0) ErrorStop("File " + path + ": the number of samples must be positive, not " + std::to_string(k));
    // Per row: x, the m sums, the m sums of squares.
    std::vector<std::vector<float>> rows(static_cast<std::size_t>(n));
    for (auto& row : rows) {
        row.assign(static_cast<std::size_t>(1 + 2 * m), 0.0f);
        if (reader.Read(row) != 0) StopReading(reader);
    }
    CloseUnit(in);

    const std::string output = AskFile(dialogue, "Output file: [.gav] ");
    const int out = CreateOutput(output, ".gav");
    for (int j = 1; j <= m; ++j) {
        WriteFree(out, n, j);
        WriteLine(out, "");
        for (const auto& row : rows) {
            const MeanAndDeviation r = MeanFromSums(row[j], row[m + j], k);
            WriteFree(out, row[0], r.mean, r.deviation);
        }
    }
    CloseUnit(out);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSumAverage); }
