// ColumnSpread: rewrites a column file of x, y rows as six columns x, y, x, 0, 0, 0 with the
// title first and the count after it.
#include "UsefulData/ColumnFile.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr int kMaxRows = 1000;
constexpr const char* kValueField = "F13.5";

void RunColumnSpread()
{
    WriteLine(kScreenUnit, "");
    WriteLine(kScreenUnit, " TWO COLUMNS TO MULTIPLE COLUMNS");
    WriteLine(kScreenUnit, "");
    const std::string input = AskColumnName("Input file 1 : ");
    // The count and the values are checked before the output exists: no file claims rows it
    // does not hold, and no field is filled with asterisks.
    const ColumnFile table = ReadColumnFile(input, "", 2, kMaxRows, "Too many data points", kValueField);

    const std::string output = AskColumnName("Output file 1 : ");
    std::error_code error;
    if (NamesNoFile(output)) ErrorStop("No output file named");
    if (std::filesystem::symlink_status(SystemPath(output), error).type() != std::filesystem::file_type::not_found)
        ErrorStop("Output file " + output + " exists already: it is not replaced");
    const int outputUnit = OpenOutput(output, "");
    WriteLine(outputUnit, " " + table.title);
    WriteFormatted(outputUnit, "(I4)", static_cast<int>(table.rows.size()));
    for (const std::vector<float>& row : table.rows)
        WriteFormatted(outputUnit, std::string("(1X,6") + kValueField + ")", row[0], row[1], row[0], 0.0f, 0.0f, 0.0f);
    CloseUnit(outputUnit);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunColumnSpread); }
