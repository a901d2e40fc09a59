// FlightDivide: time-of-flight count files of instrument types 0, 3, 5 and 12 as DATAE
// spectra; type 12 counts divided by the channel width or the flight time. One file after
// another with the same settings, until a blank name.
#include "UsefulData/ExportFiles.h"
#include "UsefulData/FlightCounts.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/TextRecordReader.h"
#include "fileio_WIN/Units.h"

namespace {

void Say(std::string_view line) { WriteFormatted(kScreenUnit, "(1X,A)", line); }

void RunFlightDivide()
{
    DialogueChannels dialogue;  // the keyboard
    int type = 0;
    Ask(dialogue, "Enter instrument type [0,3,5,12] > ", type);
    if (type != 0 && type != 3 && type != 5 && type != 12) ErrorStop("Instrument type not recognized");
    FlightDivision division = FlightDivision::FlightTime;
    if (type == 12) {
        const std::string answer = AskText(dialogue, "Divide counts with DTOF or TOF ? [D/T] > ");
        if (!answer.empty() && (answer[0] == 'D' || answer[0] == 'd')) division = FlightDivision::ChannelWidth;
    }
    int failed = 0;
    for (;;) {
        const std::string input = AskText(dialogue, "Enter input file name  [.dat] > ");
        if (input.find_first_not_of(' ') == std::string::npos) break;
        const std::string path = SystemPath(NameWithExtension(input, ".dat"));
        const int in = FreeUnit();
        if (OpenRead(in, input, ".dat") != 0) {
            // The other files are still converted; the run ends with status 1.
            Say("Cannot open input file " + path);
            ++failed;
            continue;
        }
        TextRecordReader reader(in, path);
        FlightSpectrum spectrum;
        const std::string why = ReadFlightFile(reader, type, division, spectrum);
        CloseUnit(in);
        if (!why.empty()) {
            Say("Error reading file " + path + ": " + why);
            Say("No output is written for it");
            ++failed;
            continue;
        }
        const std::string output = AskText(dialogue, "Enter output file name [.dat] > ");
        const int out = CreateOutput(output, ".dat");
        WriteFree(out, static_cast<int>(spectrum.x.size()));
        WriteLine(out, Trimmed(spectrum.title));
        for (std::size_t i = 0; i < spectrum.x.size(); ++i) WriteFree(out, spectrum.x[i], spectrum.y[i], spectrum.e[i]);
        CloseUnit(out);
    }
    if (failed > 0) ErrorStop(std::to_string(failed) + " file(s) could not be converted");
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunFlightDivide); }
