// CrowdRelief: atoms closer to a neighbour than the closest approach of their type pair are
// moved by random steps until they are clear of every neighbour.
#include "UsefulCfg/ConfigurationFiles.h"
#include "UsefulCfg/CrowdRelief.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"
#include "config/AtomicCapacity.h"

#include <string>

namespace {

// Drives an interactive session that moves crowded atoms apart and writes the result once, at the
// end. One CrowdState is shared by the steps: counting fills its lists, the answers set its flags
// and total, and each move run shortens the lists while moving the atoms of the configuration in
// place. Three nested loops follow from this: the inner one repeats move runs, the middle one
// lists the crowded atoms again, and the outer one asks for new closest approaches. Counting has
// to come before the questions about moving, because it clears what they set.
constexpr int kMaxTypes = 20;

void ReportCounts(const CrowdState& state)
{
    WriteLine(kScreenUnit, "");
    for (std::size_t t = 0; t < state.close.size(); ++t)
        WriteFormatted(kScreenUnit, "(1X,I4,' atoms of type',I2,' have too close neighbours')",
                       static_cast<int>(state.close[t].size()), static_cast<int>(t + 1));
    WriteLine(kScreenUnit, "");
}

void RunCrowdRelief()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    WriteLine(kScreenUnit, "");
    WriteLine(kScreenUnit, " CrowdRelief");
    WriteLine(kScreenUnit, "");

    AtomicConfiguration c;
    AskAndReadAtomic(dialogue, "Starting configuration       : ", kAtomicCapacity, kMaxTypes, c);
    CrowdState state;
    // The state refers to c rather than holding its own atoms, so c must outlive it, and c is what
    // is written at the end.
    PrepareCrowd(state, c);
    // Created now, so a name that cannot be written stops the run before any work; the file
    // is put in place only when it is closed at the end.
    std::string path;
    const int output = AskAndOpenOutput(dialogue, "Output file                  : ", ".cfg", path);
    UniformGenerator generator = GeneratorFromClock();
    const int types = c.typeCount;

    bool changeCutoffs = false;
    do {
        // One value per unordered type pair: 3 types need 3 * 4 / 2 = 6, in the order of
        // ApproachIndex. The product is even, so the division is exact.
        state.approaches.assign(static_cast<std::size_t>(types) * (types + 1) / 2, 0.0f);
        Ask(dialogue, "Closest approaches           : ", state.approaches);
        bool recount = false;
        do {
            CountCrowded(state);
            ReportCounts(state);
            bool run = false;
            for (int t = 1; t <= types; ++t) {
                // A type with nothing listed is not asked about and keeps the cleared flag that
                // CountCrowded left.
                if (state.close[t - 1].empty()) continue;
                bool move = false;
                Ask(dialogue, "Move atoms of type " + std::to_string(t) + " ? (T/F) : ", move);
                state.movable[t - 1] = move;
                if (move) state.total += static_cast<double>(state.close[t - 1].size());
            }
            // The total holds the listed atoms of the chosen types only, so answering F throughout
            // leaves it 0 and skips the move run.
            run = state.total != 0;
            for (;;) {
                if (run) {
                    float maxMove = 0;
                    int maxit = 0;
                    Ask(dialogue, "Maximum move                 : ", maxMove);
                    Ask(dialogue, "Max. no. of iterations       : ", maxit);
                    WriteLine(kScreenUnit, "");
                    // The callback reads the list size after the moved atom has left it, so the
                    // printed count is what remains.
                    MoveRun(state, generator, maxMove, maxit, [&](int t, int rejected) {
                        WriteFormatted(kScreenUnit,
                                       "(1X,I4,' atoms of type',I2,' have too close neighbours after',I5,' iterations')",
                                       static_cast<int>(state.close[t - 1].size()), t, rejected);
                    });
                }
                WriteLine(kScreenUnit, "");
                run = false;
                // A further run keeps the chosen types but asks for a new step size and limit.
                // Choosing other types takes a re-calculation.
                if (state.total > 0) Ask(dialogue, "Continue ? (T/F)             : ", run);
                if (!run) break;
            }
            recount = false;
            Ask(dialogue, "Re-calculate neighbours? (T/F) : ", recount);
        } while (recount);
        changeCutoffs = false;
        Ask(dialogue, "Change cut-offs ? (T/F)      : ", changeCutoffs);
    } while (changeCutoffs);

    WriteBuiltAtomic(output, path, c);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunCrowdRelief); }
