/*
 * Turns the raw calibration parameter set into the named form that the reduction works with, and
 * looks up channel limits by position and detector numbers counted from 1.
 */
#include "reduction/ReductionCalibration.h"

namespace {
std::size_t Index(int oneBased) { return static_cast<std::size_t>(oneBased - 1); }
}  // namespace

int ReductionCalibration::FirstChannel(int position, int detector) const
{
    // The table is indexed by detector first and position second, the reverse of the argument
    // order.
    return firstChannel[Index(detector)][Index(position)];
}

int ReductionCalibration::LastChannel(int position, int detector) const
{
    return lastChannel[Index(detector)][Index(position)];
}

ReductionCalibration ReductionCalibrationFrom(const CalibrationParameters& p)
{
    ReductionCalibration c;
    c.instrument = p.instrument;
    c.version = p.version;
    c.positions = p.nA;
    c.detectors = p.nD;
    // Just the first element of p0, g4, g5 and g6 is taken.
    c.wavelength = p.p0[0];
    c.positionAngle = p.a;
    c.groupHeightOffset = p.p1;
    c.resolutionU = p.g4[0];
    c.resolutionV = p.g5[0];
    c.resolutionW = p.g6[0];
    c.detectorAngle = p.d1;
    c.detectorDistance = p.d2;
    c.detectorHeight = p.d3;
    c.firstChannel = p.e1;
    c.lastChannel = p.e2;
    c.channelOrder = p.m1;
    c.channelPolynomial = p.c1;
    c.detectorDeadTime = p.x[0];
    c.monitorRateFactor = p.x[1];
    c.monitorDeadTime = p.x[2];
    c.geometry = p.t;
    c.smallestAngle = p.y1;
    c.largestAngle = p.y2;
    c.sampleOffset = p.u;
    c.encoderGain = p.a[0];
    // p1 feeds two fields, this one and groupHeightOffset, just as a[0] is both encoderGain and
    // the first positionAngle.
    c.angleOffset = p.p1;
    c.encoderTerms = p.w;
    return c;
}
