// XrayFactors: X-ray form factors at every Q of a column file: the weights of all pairs of
// atom types (or one of the averages <f**2>, <f>**2) and optionally the Compton scattering,
// written beside Q and y, y optionally divided by an average.
#include "UsefulData/ColumnFile.h"
#include "UsefulData/FormFactors.h"
#include "config/ScatteringTables.h"
#include "config/ShortNumber.h"
#include "config/WordParser.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cmath>

namespace {

constexpr int kMaxTypes = 10;
constexpr int kMaxPoints = 1500;
// One field description serves the check of the input, the check of the results and the output
// layout, so a change here keeps the three in step.
constexpr const char* kValueField = "F13.6";

// Writes one line to the screen, with the leading blank that the other screen output has.
void Say(std::string_view line) { WriteFormatted(kScreenUnit, "(1X,A)", line); }

// The eleven coefficients from a typed line or the table; the question is asked again for an
// unknown symbol or an empty line.
std::array<float, 11> AskCoefficients(const DialogueChannels& dialogue)
{
    // The question is also used by AskText on each repetition, as the loop asks again until a
    // return or an ErrorStop leaves it.
    const std::string question = "Enter f-f parameters or atom symbol > ";
    for (;;) {
        std::string line = AskText(dialogue, question, 400);
        int integerValue = 0, kind = 0;
        float first = 0;
        std::string word(20, ' ');
        // The first item decides how the line is understood: a number is taken as a1 and the other
        // ten are read from what is left of the line, while a word is looked up as an atom symbol.
        ReadToken(line, integerValue, first, FixedField{word, 20}, kind);
        std::array<float, 11> coefficients{};
        if (kind == kTokenNone) {
            Say("No input was given");
        } else if (kind == kTokenNumber) {
            coefficients[0] = first;
            std::array<float, 10> rest{};
            // Unlike an unknown symbol, a short or unreadable list of numbers ends the program
            // instead of repeating the question.
            if (ReadFreeFromString(line, rest) != 0)
                ErrorStop("Eleven numbers a1,b1,...a4,b4,c,dfp,dfpp were expected");
            std::copy(rest.begin(), rest.end(), coefficients.begin() + 1);
            for (float v : coefficients)
                if (!std::isfinite(v)) ErrorStop("The form-factor parameters must be finite numbers");
            return coefficients;
        } else {
            int status = 0;
            LookupXrayTable(Trimmed(word), coefficients, status);
            if (status == kTableFound) return coefficients;
            Say("Symbol not found");
        }
    }
}

// What value k of an output line holds, for a message.
std::string ValueName(std::size_t k, int typeCount, XrayOption option)
{
    // The numbering must follow the order in which XrayLine fills its values, otherwise a message
    // would name the wrong quantity.
    if (k == 0) return "Q";
    if (k == 1) return "y";
    if (option == XrayOption::MeanSquare) return k == 2 ? "<f**2>" : "the Compton scattering";
    if (option == XrayOption::SquaredMean) return k == 2 ? "<f>**2" : "the Compton scattering";
    // Pairs are counted from value 2 with j starting at i, so each pair occurs once. For two
    // types, value 2 is 1 and 1, value 3 is 1 and 2, value 4 is 2 and 2, and value 5 falls through
    // to the Compton scattering.
    std::size_t pair = 2;
    for (int i = 1; i <= typeCount; ++i)
        for (int j = i; j <= typeCount; ++j)
            if (pair++ == k) return "the weight of types " + std::to_string(i) + " and " + std::to_string(j);
    return "the Compton scattering";
}

// The types are collected first, then the data file and the option, and the output name is asked
// for last, once every row has been calculated and checked.
void RunXrayFactors()
{
    DialogueChannels dialogue;  // the keyboard
    Say("Form-factors are parametrised by a1,b1,...a4,b4,c,dfp,dfpp");
    int typeCount = 0;
    Ask(dialogue, "Number of atom types > ", typeCount);
    if (typeCount < 1 || typeCount > kMaxTypes)
        ErrorStop("The number of atom types must be 1 to " + std::to_string(kMaxTypes));
    bool compton = false;
    Ask(dialogue, "Add Compton scattering column ? [T/F]  > ", compton);
    // Stays 0 when no Compton column is wanted; XrayLine receives it together with the flag.
    float wavelength = 0;
    if (compton) {
        Say("Compton scattering is calculated using a 3-term exponential fit");
        Say("to heavy atoms data tabulated in Int.Tables of Cryst.");
        Ask(dialogue, "Enter wavelength > ", wavelength);
        if (!std::isfinite(wavelength)) ErrorStop("The wavelength must be a finite number");
    }
    std::vector<XrayType> types(static_cast<std::size_t>(typeCount));
    for (int i = 1; i <= typeCount; ++i) {
        XrayType& type = types[i - 1];
        WriteFree(kScreenUnit, "Type", i);
        Ask(dialogue, "Fractional concentration > ", type.concentration);
        type.coefficients = AskCoefficients(dialogue);
        // The coefficients alternate a1, b1 to a4, b4, so the odd indices 1, 3, 5 and 7 are the b
        // values. They belong to (sin(theta)/lambda)**2, which is Q**2 / (16 pi**2); after the
        // division they multiply Q**2 directly. A b of 7.9 becomes about 0.05. This must be done
        // once per type, whether the numbers were typed or came from the table.
        for (int b = 1; b <= 7; b += 2) type.coefficients[b] /= kSixteenPiSquared;
        if (compton) {
            Ask(dialogue, "Enter effective no. of electrons > ", type.electrons);
            // The negated comparison also refuses NaN, for which a plain "<= 0" would be false.
            if (!(type.electrons > 0) || !std::isfinite(type.electrons))
                ErrorStop("The effective number of electrons must be above 0");
        }
    }
    const std::string input = AskFile(dialogue, "Input file [.dat] > ");
    // Two columns are read, Q and y. Passing the output field here makes a value too wide for the
    // output fail while its input line can still be named.
    const ColumnFile data = ReadColumnFile(input, ".dat", 2, kMaxPoints,
                                           "Sorry, at most " + std::to_string(kMaxPoints) + " points can be read",
                                           kValueField);
    Say("Options for coefficients are: ");
    Say("  1 - Use as calculated ");
    Say("  2 - Divide by <f**2> ");
    Say("  3 - Divide by <f>**2 ");
    Say("  4 - Output <f**2> ");
    Say("  5 - Output <f>**2 ");
    int optionNumber = 1;
    Ask(dialogue, "Choose option > ", optionNumber);
    const XrayOption option = XrayOptionFromNumber(optionNumber);

    // Every line is made before the output is opened, so a failure leaves no file.
    const int pairs = typeCount * (typeCount + 1) / 2;
    // The repeat count covers the longest line: Q, y, all pairs and perhaps Compton. Three types
    // give 6 pairs, so with Compton the layout is (1X,9F13.6). The options that write a single
    // average have fewer values, and the format simply ends when they run out.
    const std::string layout = "(1X," + std::to_string(pairs + (compton ? 3 : 2)) + kValueField + ")";
    std::vector<std::vector<float>> lines;
    lines.reserve(data.rows.size());
    for (const auto& row : data.rows) {
        std::vector<float> values;
        std::string problem;
        if (!XrayLine(types, option, compton, wavelength, row[0], row[1], values, problem)) ErrorStop(problem);
        // The input check covers only Q and y as read; a calculated weight, or y after a division
        // by an average, can still outgrow the field or cease to be finite.
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (FitsField(kValueField, values[k])) continue;
            const std::string value = std::isfinite(values[k])
                                          ? "is " + ShortNumber(values[k]) + ", more than the output's field " +
                                                kValueField + " can hold"
                                          : "overflows";
            // Finished rows are already in lines, so its size plus 1 is the current row: with two
            // stored, the message says row 3.
            ErrorStop("At Q = " + ShortNumber(row[0]) + " (row " + std::to_string(lines.size() + 1) + " of " +
                      SystemPath(NameWithExtension(input, ".dat")) + ") " + ValueName(k, typeCount, option) + " " + value);
        }
        lines.push_back(std::move(values));
    }
    const std::string output = AskFile(dialogue, "Output file       [.dat] > ");
    // The row count heads the file, which is possible because all lines exist by now; the title is
    // carried over from the input.
    const int unit = StartColumnFile(output, ".dat", static_cast<int>(lines.size()), data.title);
    for (const auto& values : lines) WriteFormatted(unit, layout, values);
    CloseUnit(unit);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunXrayFactors); }
