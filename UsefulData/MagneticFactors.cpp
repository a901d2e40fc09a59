// MagneticFactors: subtracts the paramagnetic scattering 0.0484 c mu^2 f(Q)^2 of a magnetic ion
// from a column file of data against Q.
#include "UsefulData/ColumnFile.h"
#include "UsefulData/FormFactors.h"
#include "config/ScatteringTables.h"
#include "config/ShortNumber.h"
#include "config/WordParser.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"

#include <cmath>

namespace {

// Reads the data, then the ion's concentration, moment and form-factor parameters, and subtracts
// the computed term from y row by row. The parameters are either typed as seven numbers or looked
// up by symbol; both ways fill the same array, so the later steps do not care which was used.
// Results are collected in memory and paired with the original Q values when written.
constexpr int kMaxPoints = 10000;

void Say(std::string_view line) { WriteFormatted(kScreenUnit, "(1X,A)", line); }

void RunMagneticFactors()
{
    DialogueChannels dialogue;  // the keyboard
    Say("Form-factors are parametrised by a1,b1,...a3,b3,c");
    const std::string input = AskFile(dialogue, "Input file: ");
    const ColumnFile data = ReadColumnFile(input, "", 2, kMaxPoints,
                                           "Sorry, at most " + std::to_string(kMaxPoints) + " points can be read");
    float concentration = 0, moment = 0;
    Ask(dialogue, "Conc. of magnetic ions: ", concentration);
    Ask(dialogue, "Magnetic moment per ion: ", moment);
    // Refusing NaN and infinity here lets the later check on each result blame overflow rather
    // than a bad answer.
    if (!std::isfinite(concentration) || !std::isfinite(moment))
        ErrorStop("The concentration and the moment must be finite numbers");

    // The array has the 14 places the table lookup takes, but only the first seven enter the
    // calculation. Typed input fills just those and leaves the others 0 unless an earlier lookup
    // wrote to them.
    std::array<float, 14> coefficients{};
    const std::string question = "Enter f-f parameters or magnetic symbol: ";
    for (;;) {
        std::string line = AskText(dialogue, question, 400);
        int integerValue = 0, kind = 0;
        float first = 0;
        std::string word(20, ' ');
        // The kind of the first word decides the route: a number starts the typed parameters,
        // anything else that is not empty is tried as a symbol.
        ReadToken(line, integerValue, first, FixedField{word, 20}, kind);
        if (kind == kTokenNone) {
            Say("No input was given");
            continue;
        }
        if (kind == kTokenNumber) {
            coefficients[0] = first;
            std::array<float, 6> rest{};
            // The first number has already been taken as a1, so six more must follow on the same
            // line. Too few end the program, whereas an empty line or an unknown symbol asks
            // again.
            if (ReadFreeFromString(line, rest) != 0) ErrorStop("Seven numbers a1,b1,a2,b2,a3,b3,c were expected");
            std::copy(rest.begin(), rest.end(), coefficients.begin() + 1);
            break;
        }
        int status = 0;
        LookupMagneticTable(Trimmed(word), coefficients, status);
        if (status == kTableFound) break;
        Say("Symbol not found: " + std::string(Trimmed(word)));
    }
    // Echoed before the division below, so the screen shows the b values as they were entered or
    // tabulated.
    WriteFree(kScreenUnit, coefficients);
    std::array<float, 7> form{};
    std::copy(coefficients.begin(), coefficients.begin() + 7, form.begin());
    for (float v : form)
        if (!std::isfinite(v)) ErrorStop("The form-factor parameters must be finite numbers");
    // The b values stand at the odd places 1, 3 and 5. ParamagneticTerm works from Q and expects
    // them divided by 16 pi^2, so this must happen exactly once; a typed b of 157.91368 becomes 1.
    for (int b = 1; b <= 5; b += 2) form[b] /= kSixteenPiSquared;

    // Every value is worked out before the output is opened, so a failure leaves no file.
    std::vector<float> results;
    results.reserve(data.rows.size());
    for (const auto& row : data.rows) {
        const float term = ParamagneticTerm(form, concentration, moment, row[0]);
        // With concentration 1, moment 2 and a form factor of 1 the term is 0.0484 * 4 = 0.1936,
        // so y = 1 becomes 0.8064.
        const float result = row[1] - term;
        // One result is stored per finished row, so the size plus 1 is the number of the failing
        // row. A finite term means that the subtraction itself went out of range.
        if (!std::isfinite(result))
            ErrorStop("At Q = " + ShortNumber(row[0]) + " (row " + std::to_string(results.size() + 1) + " of " +
                      std::string(Trimmed(input)) + ") the paramagnetic scattering " +
                      (std::isfinite(term) ? "leaves a result that overflows" : "overflows"));
        results.push_back(result);
    }
    const std::string output = AskFile(dialogue, "Output file: ");
    const int unit = StartColumnFile(output, "", static_cast<int>(data.rows.size()), "");
    for (std::size_t i = 0; i < results.size(); ++i) WriteFree(unit, data.rows[i][0], results[i]);
    CloseUnit(unit);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunMagneticFactors); }
