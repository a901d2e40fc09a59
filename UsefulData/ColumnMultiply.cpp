// ColumnMultiply (and, built with COLUMN_DIVIDE, ColumnDivide): for each of a series of
// column files, y is multiplied (divided) by x and the file is rewritten in place. The new
// contents take the file's name only once completely written, so a failure leaves it intact.
#include "UsefulData/ColumnFile.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

namespace {

constexpr int kMaxRows = 2000;

// x = 0 in a division gives the infinite (or undefined) value of the arithmetic.
float Combined(float x, float y)
{
#ifdef COLUMN_DIVIDE
    return y / x;
#else
    return y * x;
#endif
}

void RunColumnArithmetic()
{
    const int count = AskColumnCount("No. of files : ");
    for (int j = 1; j <= count; ++j) {
        const std::string name = AskColumnName(FormatToString("(A,I2,A)", "File ", j, "      : "));
        ColumnFile table = ReadColumnFile(name, "", 2, kMaxRows, "Too many data points");
        for (std::vector<float>& row : table.rows) row[1] = Combined(row[0], row[1]);
        // The file read is this program's output (OpenWrite would refuse an input): the unit
        // stages the new contents and puts them in place when closed.
        const std::string path = SystemPath(name);
        const int unit = FreeUnit();
        if (OpenUnit(unit, path, OpenMode::WriteReplace) != 0) ErrorStop("Cannot rewrite file " + name);
        WriteColumnFile(unit, table);
        CloseUnit(unit);
    }
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunColumnArithmetic); }
