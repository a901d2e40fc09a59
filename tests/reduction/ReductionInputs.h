#pragma once
// Small inputs of the reduction programs as text: spectrum blocks, the calibrations of one
// or two detectors, a short scan. Shared by the programs' tables of cases.
#include "RawRunWriter.h"

#include <string>

namespace rawruns {

// A TEXT spectrum file of blocks of equally spaced points, every point `value` with error
// `error`; six blocks of 2000 summed channels are the gathered layout of the standard
// calibration.
inline std::string TextBlocks(int blocks, int points, double firstX, double step, const std::string& value,
                              const std::string& error)
{
    std::string text;
    for (int b = 1; b <= blocks; ++b) {
        text += b == 1 ? " Summed runs for the error-path table\n" : "\n";
        text += " Block  " + std::to_string(b) + "\n ========\n\n Instrument: VEXA\n User      : user\n"
                " Run number:            1\n Spectrum  :            " + std::to_string(b) +
                "\n Title     : sums\n Run date  : 01-JAN-2000\n X caption :  Channels\n"
                " Y caption :  Monitor normalised counts\n Histogram :            F\n Points    : " +
                std::to_string(points) + "\n";
        for (int j = 0; j < points; ++j)
            text += " " + std::to_string(firstX + step * j) + " " + value + " " + error + "\n";
    }
    return text;
}

inline std::string SummedRuns(const std::string& value, const std::string& error)
{
    return TextBlocks(6, 2000, 1.5, 2, value, error);
}

// A bank file of one position of two detectors at 1.5 angstrom, resolution 1 degree.
inline std::string TwoDetectorCalibration()
{
    CalibrationSpec cal;
    cal.positions = 1;
    cal.detectors = 2;
    cal.resolution = {0, 0, 1};
    return CalibrationText(cal);
}

inline std::string ThreeDetectorCalibration()
{
    T3X5CalibrationSpec cal;
    cal.detectors = 3;
    cal.normalisation = {1, 2, 4};
    return T3X5CalibrationText(cal);
}

// One block of `steps` steps of one degree from 10 degrees.
inline std::string StepScan(int steps = 5)
{
    T3X5RawSpec raw;
    raw.blocks = {T3X5Block::Steps(10, 1, steps)};
    return T3X5RawText(raw);
}

}  // namespace rawruns
