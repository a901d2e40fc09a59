// ErrorColumn: copies a column file of up to five columns to a new file with a constant
// error column 1.0E-4 appended to every row.
#include "UsefulData/ColumnFile.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <filesystem>
#include <system_error>

namespace {

// Reads the whole table into memory, lengthens each row by one constant and writes it under a new
// name. The answers and the input are checked before the output is opened, so a refused run
// creates nothing.
constexpr int kMaxRows = 2000;
constexpr int kMaxColumns = 5;
constexpr float kErrorValue = 1.0E-4f;

void RunErrorColumn()
{
    const std::string input = AskColumnName("Input file : ");
    const int columns = AskColumnCount("Present no. of columns : ");
    if (columns > kMaxColumns) ErrorStop("Too many columns");
    // Zero and negative counts are stopped here, before the number is used as the row width for
    // ReadColumnFile.
    if (columns < 1) ErrorStop("The number of columns must be 1 to 5 (" + std::to_string(columns) + " given)");
    ColumnFile table = ReadColumnFile(input, "", columns, kMaxRows, "Too many data points");

    const std::string output = AskColumnName("Output file : ");
    std::error_code error;
    if (NamesNoFile(output)) ErrorStop("No output file named");
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing. A failed query gives a type other than not_found and also stops the run.
    if (std::filesystem::symlink_status(SystemPath(output), error).type() != std::filesystem::file_type::not_found)
        ErrorStop("Output file " + output + " exists already: it is not replaced");
    // WriteColumnFile writes whatever a row holds, so lengthening the row is enough: 3 7 becomes 3
    // 7 1.0E-4.
    for (std::vector<float>& row : table.rows) row.push_back(kErrorValue);
    const int outputUnit = OpenOutput(output, "");
    WriteColumnFile(outputUnit, table);
    CloseUnit(outputUnit);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunErrorColumn); }
