#pragma once
// The scattering-length question of the configuration programs: one answer line of element
// symbols (looked up in the neutron table) or lengths in fm, one per type.
#include "fileio_WIN/Dialogue.h"

#include <string>
#include <string_view>
#include <vector>

// The lengths, in 10^-12 cm (fm x 0.1), of the first `wanted` words of the line: numbers are
// lengths in fm, other words element symbols of the neutron table. Stops with
// "Too few symbols/scattering lengths were given" when the line runs out and with
// "Symbol not found: " and the word for a symbol the table does not hold.
std::vector<float> ScatteringLengthsFromLine(std::string line, int wanted);

// Asks the question (one line of up to 80 characters) and reads `wanted` lengths from it.
std::vector<float> AskScatteringLengths(const DialogueChannels& dialogue, std::string_view question, int wanted);
