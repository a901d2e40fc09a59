#pragma once
// The calibration of a diffractometer as the reduction programs use it: the values of the
// calibration parameter file under the names of their meaning. Angles are in radians (the
// angle limits in degrees), dead times in seconds. Positions and detectors count from 1.
#include "fileio_WIN/Calibration.h"

#include <array>
#include <string>

struct ReductionCalibration {
    static constexpr int kMaxPositions = CalibrationParameters::kMaxAngles;
    static constexpr int kMaxDetectors = CalibrationParameters::kMaxDetectors;
    static constexpr int kMaxOrder = CalibrationParameters::kMaxOrder;

    std::string instrument;
    int version = 0;  // 3 for a "CALIBRATION PARAMETERS V3" header, lower for older ones
    int positions = 0;   // m: detector-bank positions of a run series
    int detectors = 0;   // n
    float wavelength = 0;
    std::array<float, kMaxPositions> positionAngle{};
    float groupHeightOffset = 0;  // h: added to detectors 1-4, taken from 9 and up
    float resolutionU = 0, resolutionV = 0, resolutionW = 0;
    std::array<float, kMaxDetectors> detectorAngle{}, detectorDistance{}, detectorHeight{};
    // First and last valid raw channel, [detector-1][position-1].
    std::array<std::array<int, kMaxPositions>, kMaxDetectors> firstChannel{}, lastChannel{};
    int channelOrder = 0;  // N of the channel polynomial
    // Row 0: the channel offset (the normalisation factor on the second diffractometer);
    // rows 1 to N: the coefficients. [detector-1][row].
    std::array<std::array<float, kMaxOrder + 1>, kMaxDetectors> channelPolynomial{};
    float detectorDeadTime = 0;
    float monitorRateFactor = 0;
    float monitorDeadTime = 0;
    std::array<float, 5> geometry{};  // g1 to g5: g1, g2, g3 the beam reference, g5 an angle
    float smallestAngle = 0, largestAngle = 180;  // degrees
    // Second diffractometer.
    std::array<float, 3> sampleOffset{};
    float encoderGain = 0;
    float angleOffset = 0;
    std::array<float, 6> encoderTerms{};  // two terms of amplitude, wave number, phase

    int FirstChannel(int position, int detector) const;
    int LastChannel(int position, int detector) const;
    float Normalisation(int detector) const { return channelPolynomial[static_cast<std::size_t>(detector - 1)][0]; }
};

ReductionCalibration ReductionCalibrationFrom(const CalibrationParameters& parameters);
