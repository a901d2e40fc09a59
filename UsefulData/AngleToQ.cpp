// AngleToQ: the x column of a column file from 2 theta to Q (or back), optionally rebinned.
#include "UsefulData/ConvertToQ.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Program.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Sets up the conversion between scattering angle and Q and hands it to RunQConversion, which
// drives the questions and the file work. The wavelength sits at file scope because the lambdas
// capture nothing: askConstants fills it, and both formulas read it. It must therefore be answered
// before either formula runs, since forward divides by it and it starts at 0.
float wavelength = 0;

void RunAngleToQ()
{
    QConversion c;
    c.inputQuestion = "Input file       [.dat] > ";
    c.outputQuestion = "Output file      [.dat] > ";
    c.askConstants = [] {
        DialogueChannels dialogue;
        Ask(dialogue, "Wavelength              > ", wavelength);
        // Written as a negated comparison so that a NaN answer is refused along with zero and
        // negative ones.
        if (!(wavelength > 0) || !std::isfinite(wavelength)) ErrorStop("The wavelength must be above 0");
    };
    c.directionQuestion = "2TH to Q          [t/f] > ";
    c.zeroQuestion = "2TH zero-point (to be subtracted) > ";
    c.forward = [](double twoTheta, double zero) {
        // Dividing by 360 halves the angle and turns degrees into radians: wavelength 1, 2 theta
        // 60 and zero 0 give 4 pi sin(30 degrees) = 6.283.
        return 4 * std::numbers::pi / wavelength * std::sin((twoTheta - zero) * std::numbers::pi / 360);
    };
    c.backward = [](double q) {
        const double s = wavelength * q / (4 * std::numbers::pi);
        // No angle reaches a Q above 4 pi / wavelength, so NaN marks the point as having no
        // result.
        if (std::fabs(s) > 1) return std::numeric_limits<double>::quiet_NaN();
        return 360 / std::numbers::pi * std::asin(s);
    };
    c.stopOnLargeGrid = true;
    RunQConversion(c);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, RunAngleToQ); }
