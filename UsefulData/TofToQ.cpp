// TofToQ: the x column of a column file from time of flight to Q (or back), optionally rebinned.
#include "UsefulData/ConvertToQ.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// The constants sit at file level because the conversion functions below capture nothing.
// askConstants sets them, and forward and backward read them, so it has to run first.
float difc = 0, difa = 0;

void RunTofToQ()
{
    QConversion c;
    c.inputQuestion = "Input file [.dat] > ";
    c.outputQuestion = "Output file [.dat] > ";
    c.askConstants = [] {
        DialogueChannels dialogue;
        Ask(dialogue, "DIFC and DIFA > ", difc, difa);
        if (!std::isfinite(difc) || !std::isfinite(difa) || difc == 0) ErrorStop("DIFC must be a finite number other than 0");
        // A plausibility check for the user: DIFC = 5000 shows 9.889 m.
        WriteFormatted(kScreenUnit, "(1X,A,F7.3,A)", "Check: L*sin(theta) = ", 2 * std::numbers::pi * difc / 3176.9795,
                       " m");
    };
    c.directionQuestion = "TOF to Q [t/f] > ";
    c.zeroQuestion = "TOF zero-point (to be subtracted) > ";
    // Solves d = DIFC D + DIFA D**2 for D and returns Q = 2 pi / D. Written this way nothing is
    // divided by DIFA, so DIFA = 0 works: DIFC = 5000 and d = 10000 give root = 1 and Q = pi.
    c.forward = [](double t, double t0) {
        const double d = t - t0;
        const double root = 1 + 4 * difa * d / (double(difc) * difc);
        // At d = 0 Q would be infinite, and a negative root means no real solution; NaN marks
        // both.
        if (d == 0 || root < 0) return std::numeric_limits<double>::quiet_NaN();
        return std::numbers::pi * difc / d * (1 + std::sqrt(root));
    };
    // The same relation evaluated directly with D = 2 pi / Q: for DIFC = 5000, DIFA = 0 and Q = pi
    // it gives 10000.
    c.backward = [](double q) {
        if (q == 0) return std::numeric_limits<double>::quiet_NaN();
        return 2 * std::numbers::pi * difc / q + 4 * std::numbers::pi * std::numbers::pi * difa / (q * q);
    };
    // With DIFA = 0 and a positive DIFC, Q falls as the time rises, so the converted rows come out
    // in the opposite order.
    c.reverseOrder = true;
    RunQConversion(c);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunTofToQ); }
