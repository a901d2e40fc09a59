// ConstantFill: replaces y by a constant over a range of x (both ends included) in a column
// file of x, y rows.
#include "UsefulData/ColumnRows.h"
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
    const int inputUnit = FreeUnit();
    if (OpenRead(inputUnit, input, "") != 0) ErrorStop("Cannot open input file " + input);
    ColumnTable table = ReadColumnTable(inputUnit, input, kMaxRows, 2);
    CloseUnit(inputUnit);

    std::vector<float> constant(1), range(2);
    AskColumnNumbers("Constant value : ", constant);
    AskColumnNumbers("From, To       : ", range);
    for (std::vector<float>& row : table.rows)
        if (range[0] <= row[0] && row[0] <= range[1]) row[1] = constant[0];

    const std::string output = AskColumnName("Output file    : ");
    const int outputUnit = FreeUnit();
    if (OpenWrite(outputUnit, output, "") != 0) ErrorStop("Cannot open output file " + output);
    WriteColumnTable(outputUnit, table);
    CloseOutput(outputUnit, "Error writing file " + output);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunConstantFill); }
