// Drives the spectrum, calibration and block-file readers from the command line so that
// their stops (message, "Press ENTER to exit", exit status) can be seen as a user meets them.
//   DataFormatProbe read FILE BLOCK FORMAT STATUS
//   DataFormatProbe convert IN BLOCK INFORMAT OUT OUTFORMAT
//   DataFormatProbe genie-overflow OUT       (a GENIE file for 2 points, then spectra of 2 and 5)
//   DataFormatProbe calibration FILE
//   DataFormatProbe blocks FILE FIRST COUNT
#include "fileio_WIN/BlockFile.h"
#include "fileio_WIN/Calibration.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/DataFormats.h"
#include "fileio_WIN/Text.h"

#include <string>

namespace {

// Runs one reader or writer scenario per process, chosen by argument 1, and prints what came back
// on kScreenUnit. Control goes from main through RunProgram to RunDataFormatProbe, whose branches
// fetch their operands by position through Argument and Number. Since the command itself is
// argument 1, operands count from 2. A bad number, a file that cannot be opened by the calibration
// or blocks branch, or an unknown command ends in ErrorStop.
int Number(int index)
{
    std::string text;
    GetArgument(index, text);
    int value = 0;
    if (ReadFreeFromString(text, value) != 0) ErrorStop("Argument " + std::to_string(index) + " is not a number");
    return value;
}

// Trimmed's result is copied into a new string before the local text goes out of scope. Trimming
// also lets the command and format words be compared without surrounding blanks.
std::string Argument(int index)
{
    std::string text;
    GetArgument(index, text);
    return std::string(Trimmed(text));
}

// Needs x, y and e to hold at least n values each, because n alone bounds the loop; with n of 0
// only the two heading lines appear.
void WriteSpectrumSummary(const Spectrum& s)
{
    WriteFree(kScreenUnit, "points", s.n, "histogram", s.histogram, "run", s.runNumber, "spectrum", s.spectrumNumber);
    WriteFormatted(kScreenUnit, "(1X,2A)", "title: ", s.title);
    for (int i = 0; i < s.n; ++i) WriteFree(kScreenUnit, s.x[static_cast<std::size_t>(i)], s.y[static_cast<std::size_t>(i)], s.e[static_cast<std::size_t>(i)]);
}

void RunDataFormatProbe()
{
    const std::string command = Argument(1);
    if (command == "read") {
        Spectrum s;
        std::string format = Argument(4);
        int status = Number(5);
        // Format and status are named variables because both are printed after the call; the
        // points follow only when status is then 1.
        ReadSpectrum(s, Argument(2), Number(3), format, status);
        WriteFree(kScreenUnit, "status", status, "format " + format);
        if (status == 1) WriteSpectrumSummary(s);
    } else if (command == "convert") {
        Spectrum s;
        std::string format = Argument(4);
        int status = 1;
        ReadSpectrum(s, Argument(2), Number(3), format, status);
        WriteSpectrumFile(s, Argument(5), Argument(6), status);
        WriteFree(kScreenUnit, "written", status);
    } else if (command == "genie-overflow") {
        Spectrum s;
        s.n = 2;
        s.x = {1, 2};
        s.y = {3, 4};
        s.e = {5, 6};
        int status = 1;
        // The output is opened for 2 points, so the first spectrum matches that size and the
        // second, with n raised to 5, exceeds it by 3.
        OpenSpectrumOutput(Argument(2), "GENIE", 2, status);
        WriteSpectrum(s, status);
        s.n = 5;
        s.x = {1, 2, 3, 4, 5};
        s.y = s.x;
        s.e = s.x;
        WriteSpectrum(s, status);
        CloseSpectrumOutput();
    } else if (command == "calibration") {
        const int unit = FreeUnit();
        if (OpenRead(unit, Argument(2), "") != 0) ErrorStop("Cannot open " + Argument(2));
        ReadCalibration(unit);
        // This form of ReadCalibration is given no record to fill, so the values are fetched
        // through Calibration() after the read.
        const CalibrationParameters& c = Calibration();
        WriteFree(kScreenUnit, "version", c.version, "instrument " + c.instrument + " detectors", c.nD);
    } else if (command == "blocks") {
        const int unit = FreeUnit();
        if (OpenRead(unit, Argument(2), "") != 0) ErrorStop("Cannot open " + Argument(2));
        int status = 1;
        while (status == 1) {
            float monitor = 0, denc = 0;
            int rows = 0;
            // Declared inside the loop so that each block starts with empty containers and zeroed
            // counts.
            std::vector<float> encr, ctime, detectors;
            ReadBlockFile(unit, monitor, denc, Number(3), Number(4), Number(4), rows, encr, ctime, detectors, status);
            // Printed before the loop tests status, so the pass that ends the loop is reported
            // too: statuses 1, 1, 0 give three lines.
            WriteFree(kScreenUnit, "status", status, "rows", rows, "monitor", monitor, "denc", denc);
        }
    } else {
        ErrorStop("Unknown command " + command);
    }
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunDataFormatProbe); }
