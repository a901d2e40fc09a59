/*
 * Turns a line of element symbols and numbers, given directly or typed as an answer, into
 * scattering lengths. A token of kind 0 is looked up in the neutron table, and other tokens count
 * as the value itself; too few tokens or an unknown symbol end in the error stop.
 */
#include "config/ScatteringLengths.h"

#include "config/ScatteringTables.h"
#include "config/WordParser.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Text.h"

std::vector<float> ScatteringLengthsFromLine(std::string line, int wanted)
{
    line = FixedText(line, 80);
    std::vector<float> lengths;
    for (int t = 0; t < wanted; ++t) {
        int integerValue = 0, kind = 0;
        float realValue = 0;
        std::string word(20, ' ');
        ReadToken(line, integerValue, realValue, FixedField{word, 20}, kind);
        if (kind == -1) ErrorStop("Too few symbols/scattering lengths were given");
        float femtometres = realValue;
        if (kind == 0) {
            int z = 0, status = 0;
            float first = 0, third = 0, fourth = 0;
            LookupNeutronTable(z, word, first, femtometres, third, fourth, status);
            if (status != 0) ErrorStop("Symbol not found: " + std::string(Trimmed(word)));
        }
        // Typed and tabulated values are scaled alike: 6.65 becomes 0.665.
        lengths.push_back(femtometres * 0.1f);
    }
    return lengths;
}

std::vector<float> AskScatteringLengths(const DialogueChannels& dialogue, std::string_view question, int wanted)
{
    return ScatteringLengthsFromLine(AskText(dialogue, question, 80), wanted);
}
