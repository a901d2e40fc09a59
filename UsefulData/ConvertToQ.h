#pragma once
// The conversion of a column file's x between an instrument variable (time of flight, or the
// scattering angle 2 theta) and Q, with an optional rebinning onto an even grid. TofToQ and
// AngleToQ are this routine with their own questions and formulas.
#include <functional>
#include <string>

struct QConversion {
    std::string inputQuestion, outputQuestion;
    // Asks for the instrument constants (and writes any check line).
    std::function<void()> askConstants;
    std::string directionQuestion, zeroQuestion;
    // x to Q with the zero point, and Q back to x; NaN where there is no result.
    std::function<double(double x, double zero)> forward;
    std::function<double(double q)> backward;
    bool reverseOrder = false;    // points stored last line first
    bool stopOnLargeGrid = false;  // more than 10000 grid points stop instead of being cut
};

void RunQConversion(const QConversion& conversion);
