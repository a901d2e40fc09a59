// ConstantFill: replaces y by a constant over a range of x (both ends included) in a column
// file of x, y rows.
#include "UsefulData/ColumnFile.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

namespace {

constexpr int kMaxRows = 1000;

void RunConstantFill()
{
    WriteLine(kScreenUnit, "");
    WriteLine(kScreenUnit, " REPLACE DATA WITH CONSTANTS");
    WriteLine(kScreenUnit, "");
    const std::string input = AskColumnName("Input file     : ");
    ColumnFile table = ReadColumnFile(input, "", 2, kMaxRows, "Too many data points");

    std::vector<float> constant(1), range(2);
    AskColumnNumbers("Constant value : ", constant);
    AskColumnNumbers("From, To       : ", range);
    for (std::vector<float>& row : table.rows)
        if (range[0] <= row[0] && row[0] <= range[1]) row[1] = constant[0];

    const std::string output = AskColumnName("Output file    : ");
    const int outputUnit = OpenOutput(output, "");
    WriteColumnFile(outputUnit, table);
    CloseUnit(outputUnit);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunConstantFill); }
