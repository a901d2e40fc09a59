#pragma once
// The axis of a tube or layer cut, as every cut program asks it.
#include "fileio_WIN/Dialogue.h"

#include <array>

// "Tube direction (UC units) > " and "Tube diameter (Angstroms) > ", or for a layer "Layer
// normal (UC units) > " and "Layer thickness (Angstroms) > ". A direction that is 0 or not
// finite, or a width that is negative or not finite, ends the program with a message.
void AskCutAxis(const DialogueChannels& dialogue, bool tube, std::array<float, 3>& direction, float& width);
