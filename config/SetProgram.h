#pragma once
// The frame of an analysis program whose questions are asked once and hold for every set:
// the dialogue set up, ask(dialogue) once, "No. of sets > " and runSet(dialogue, answers)
// for each set (it may keep what a set learns in the answers); RunProgram closes the parameter
// file.
#include "config/ConfigurationSeries.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Units.h"

template <class Ask, class RunSet>
void RunSetsWithAnswers(Ask&& ask, RunSet&& runSet)
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    auto answers = ask(dialogue);
    ForEachSet(dialogue, [&](int) { runSet(dialogue, answers); });
}
