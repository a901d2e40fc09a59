// SwapTuner: atoms of chosen type pairs exchange places at random until every atom's
// coordination lies within the limits given per type pair.
#include "UsefulCfg/ConfigurationFiles.h"
#include "UsefulCfg/SwapTuner.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"
#include "config/AtomicCapacity.h"

#include <string>

namespace {

// Drives an interactive session that exchanges atoms between types until their neighbour counts
// fit the limits, and writes the configuration once at the end. One SwapState links the steps: the
// answers give limits and partners, counting flags the atoms outside them, and swap runs change
// the flags and the configuration together. The nested loops repeat, from the inside out, the swap
// run, the count with the choice of partners, and the entry of limits.
constexpr int kMaxTypes = 20;

void RunSwapTuner()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    WriteFree(kScreenUnit, "SwapTuner");

    AtomicConfiguration c;
    AskAndReadAtomic(dialogue, "Input file [.cfg] : ", kAtomicCapacity, kMaxTypes, c);
    SwapState state;
    // The state points at c and swaps its atoms in place, so c must outlive the state and holds
    // the result.
    PrepareSwaps(state, c);
    // Created now, so a name that cannot be written stops the run before any work; the file
    // is put in place only when it is closed at the end.
    std::string path;
    const int output = AskAndOpenOutput(dialogue, "Output file [.cfg] : ", ".cfg", path);
    UniformGenerator generator = GeneratorFromClock();
    const int types = c.typeCount;
    // Pairs are ordered, since the neighbours of type 2 around type 1 have limits of their own,
    // apart from those of type 1 around type 2. With 3 types there are 9 values, and pair (2,1) is
    // at index 3.
    const int pairs = types * types;

    bool changeLimits = false;
    do {
        state.radius.assign(pairs, 0.0f);
        state.least.assign(pairs, 0);
        state.most.assign(pairs, 0);
        // npar = T x T values each, in pair order (1,1), (1,2), ..., (1,T), (2,1), ...
        Ask(dialogue, "Coordination radii (npar values) : ", state.radius);
        Ask(dialogue, "Coordination minima (npar values) : ", state.least);
        Ask(dialogue, "Coordination maxima (npar values) : ", state.most);
        bool recount = false;
        do {
            CountOutside(state);
            WriteLine(kScreenUnit, "");
            for (int t = 1; t <= types; ++t)
                WriteFormatted(kScreenUnit, "(1X,I4,' atoms of type',I2,' have coordination outside limits')",
                               state.nout[t - 1], t);
            WriteLine(kScreenUnit, "");
            bool run = false;
            if (state.total != 0) {
                // Partners from an earlier count are dropped, so a type answered F now has partner
                // 0 and starts no swap.
                state.partner.assign(types, 0);
                for (int t = 1; t <= types; ++t) {
                    bool swap = false;
                    Ask(dialogue, "Swap atoms of type " + std::to_string(t) + " ? (T/F) : ", swap);
                    if (!swap) continue;
                    run = true;
                    for (;;) {
                        int partner = 0;
                        Ask(dialogue, "Swap type                    : ", partner);
                        // The partner is later used as a type number, so the question is repeated
                        // until it lies in range. The type's own number is accepted too.
                        if (partner >= 1 && partner <= types) {
                            state.partner[t - 1] = partner;
                            break;
                        }
                        WriteLine(kScreenUnit, " The swap type must lie between 1 and " + std::to_string(types) +
                                                   " (given " + std::to_string(partner) + ")");
                    }
                }
            }
            for (;;) {
                // SwapRun may only be called when some type and its partner both have atoms, so
                // this is tested on each pass.
                if (run && !AnyPartner(state)) {
                    // Without a type and partner that both have atoms there is nothing to draw.
                    WriteLine(kScreenUnit, " No type has a swap partner with atoms: no swap run");
                } else if (run) {
                    int maxit = 0;
                    Ask(dialogue, "Max. no. of iterations       : ", maxit);
                    WriteLine(kScreenUnit, "");
                    WriteFree(kScreenUnit, " Iterations", " Nr of atoms having coordination outside limits");
                    // One number sets two limits: with 1000, the run ends after 1000 rejected
                    // attempts, or after 1000 accepted swaps in a row that clear no atom. The
                    // callback prints a line for each swap that stood.
                    const SwapRunResult result = SwapRun(state, generator, maxit, [&](int rejected) {
                        WriteFree(kScreenUnit, rejected, state.nout);
                    });
                    if (result.stalled)
                        WriteLine(kScreenUnit, " " + std::to_string(maxit) +
                                                   " accepted swaps in a row cleared no atom: the run ends");
                }
                WriteLine(kScreenUnit, "");
                run = false;
                // Continuing keeps the partners and asks only for a new iteration limit. Other
                // partners can be chosen after a re-calculation.
                if (state.total > 0) Ask(dialogue, "Continue ? (T/F)             : ", run);
                if (!run) break;
            }
            recount = false;
            Ask(dialogue, "Re-calculate coords? (T/F)     : ", recount);
        } while (recount);
        changeLimits = false;
        // New limits replace the whole set, but the swaps already made stay in the configuration.
        Ask(dialogue, "Change coord limits ? (T/F)    : ", changeLimits);
    } while (changeLimits);

    WriteBuiltAtomic(output, path, c);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunSwapTuner); }
