// RefineExport: spectra (block 1 of each input) as FullProf input files of instrument 0, 5 or
// 10, counts and errors scaled to fit the layout's fields. Answers through the dialogue set-up
// (keyboard, parameter file or template).
#include "UsefulData/ExportFiles.h"
#include "UsefulData/FullProfLayout.h"
#include "fileio_WIN/DataFormats.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <string>

namespace {

// Settles one format and one instrument for the whole run, then converts spectra one after another
// until a blank input name. Each spectrum passes through ReadInput, which ends the program if the
// layout cannot take it, and then through a loop that repeats the scale question until the scaled
// values fit. Only after that are the lines built and written.
constexpr int kMaxPoints = 10000;

void Say(std::string_view line) { WriteFormatted(kScreenUnit, "(1X,A)", line); }

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// The suggested format comes from ResolveFormat, or is TEXT when that leaves the word blank. An
// answer that is empty or starts with a blank keeps the suggestion, and the chosen word is checked
// before any file is asked for.
std::string AskFormat(const DialogueChannels& dialogue)
{
    std::string format(12, ' ');
    ResolveFormat(format);
    if (IsBlank(format)) format = "TEXT";
    format = std::string(Trimmed(format));
    const std::string answer = AskText(dialogue, "Input format [" + format + "] > ", 12);
    if (!answer.empty() && answer[0] != ' ') format = answer;
    if (FormatOfWord(format) == SpectrumFormat::Unknown)
        ErrorStop(format + " is not a valid format (GENIE, TEXT, DATAE or DATA)");
    return format;
}

// A blank answer means 5. Other answers are read as a double so that 5.5 is refused instead of
// being cut to 5; anything unsuitable repeats the question.
int AskInstrument(const DialogueChannels& dialogue)
{
    for (;;) {
        const std::string answer = AskText(dialogue, "Output to FullProf instrument no. [0,5,10] > ");
        if (IsBlank(answer)) return 5;
        double number = -1;  // stays when the answer holds no number
        if (ReadFreeFromString(answer, number) == 0 && (number == 0 || number == 5 || number == 10))
            return static_cast<int>(number);
        Say(" Only INSTR 0, 5 or 10 allowed");
    }
}

// Returns a spectrum the layout can take, or ends the program naming the input. The order of the
// checks matters: a failed read is caught before n is looked at, and n is at least 2 before
// UnfitGridValue runs, because the x step needs two points. Three points from x = 1 to 2 have a
// step of 0.5.
Spectrum ReadInput(const std::string& input, const std::string& format, int instrument)
{
    Spectrum spectrum;
    std::string word = format;
    int status = 0;  // quiet: the result is examined here
    ReadSpectrum(spectrum, input, 1, word, status);
    if (status != kSpectrumDone) {
        const std::string& detail = SpectrumFailureDetail();
        // Any status but a missing file gets the general wording, and the reader's own detail is
        // added when there is one.
        const std::string why =
            status == kSpectrumNoFile ? "No such file " + input : "Cannot read a spectrum from " + input;
        ErrorStop(detail.empty() ? why : why + ": " + detail);
    }
    if (spectrum.n > kMaxPoints)
        ErrorStop(input + " holds " + std::to_string(spectrum.n) + " points: at most " + std::to_string(kMaxPoints) +
                  " can be exported");
    if (spectrum.n < 2)
        ErrorStop(input + " holds " + std::to_string(spectrum.n) + " point(s): two are needed for the x step");
    if (const std::string unfit = UnfitGridValue(spectrum, instrument); !unfit.empty())
        ErrorStop(input + ": " + unfit + " (FullProf instrument " + std::to_string(instrument) + ")");
    return spectrum;
}

void RunRefineExport()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    const std::string format = AskFormat(dialogue);
    const int instrument = AskInstrument(dialogue);
    for (;;) {
        const std::string input = AskText(dialogue, "Input file > ");
        if (IsBlank(input)) {
            Say("Output file closed");
            return;
        }
        // The name is taken before the input is read, which fixes the order of answers in a
        // parameter file: input, output, then one or more factors.
        const std::string output = AskText(dialogue, "Output file > ");
        const Spectrum spectrum = ReadInput(input, format, instrument);
        std::vector<float> ys, es;
        for (;;) {
            float factor = 0;
            Ask(dialogue, "Scale factor > ", factor);
            // A count of 250000 with factor 1 exceeds 99999.4 and asks again; factor 0.1 gives
            // 25000, which fits if the errors stay within 9999.4. A NaN factor is turned down too,
            // as values that are not numbers never fit. ys and es hold the accepted scaling when
            // the loop ends.
            const ScaleCheck check = ScaleSpectrum(spectrum, factor, ys, es);
            if (check == ScaleCheck::Fits) break;
            Say(check == ScaleCheck::CountTooLarge ? " Error: y values too large, decrease scale factor"
                                                   : " Error: e values too large, decrease scale factor");
        }
        // Created only now, so a run that ends before a factor fits leaves no empty file.
        const int unit = CreateOutput(output, "");
        // The format word is passed on because it also shapes the header for instrument 10.
        for (const std::string& line : FullProfLines(spectrum, ys, es, instrument, format)) WriteLine(unit, line);
        CloseUnit(unit);
    }
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunRefineExport); }
