/*
 * Asks for the direction and width of a tube or layer cut, with wording chosen by one flag, and
 * stops the program on unusable values.
 */
#include "config/CutQuestions.h"

#include <cmath>
#include <string>

void AskCutAxis(const DialogueChannels& dialogue, bool tube, std::array<float, 3>& direction, float& width)
{
    Ask(dialogue, tube ? "Tube direction (UC units) > " : "Layer normal (UC units) > ", direction);
    if (!std::isfinite(direction[0] + direction[1] + direction[2]) ||
        (direction[0] == 0 && direction[1] == 0 && direction[2] == 0))
        ErrorStop(std::string(tube ? "The tube direction" : "The layer normal") + " must be a finite vector other than 0");
    Ask(dialogue, tube ? "Tube diameter (Angstroms) > " : "Layer thickness (Angstroms) > ", width);
    // The negated comparison also rejects a width that is not a number; zero is accepted.
    if (!(width >= 0) || !std::isfinite(width))
        ErrorStop(std::string(tube ? "The tube diameter" : "The layer thickness") + " must be finite and not negative");
}
