#pragma once
// Calibration parameter files (.prm) of the two diffractometers: the instrument keyword,
// detector counts, angles, per-detector constants, channel limits and correction
// coefficients, each value with an integer flag. Four generations are read: the current one
// has a first line holding "CALIBRATION PARAMETERS V3"; older files are always of the
// instrument "VEXA". Angles are stored in radians, a few other values in the units the
// reduction programs work in.
//
// Arrays are indexed from 0: the value that the file's description numbers i (from 1) is at
// [i-1]; the coefficient tables are [detector-1][power], power 0 to 5.
#include <array>
#include <string>
#include <vector>

struct CalibrationListEntry {
    float value = 0;
    int number = 0;
};

struct CalibrationParameters {
    static constexpr int kMaxAngles = 3;      // nA
    static constexpr int kMaxDetectors = 20;  // nD
    static constexpr int kMaxGroups = 2;      // nG
    static constexpr int kMaxOrder = 5;       // m1, m2
    static constexpr int kMaxLists = 81;      // L
    static constexpr int kMaxListLength = 81; // c(q)
    static constexpr int kFlagCount = 81;

    std::string instrument;  // 4 characters at most
    int version = 0;
    int i1 = 0, mode = 0, i3 = 0;
    int nA = 0, nD = 0, nG = 0;
    std::array<float, kMaxGroups> p0{}, q{}, r{};
    std::array<float, kMaxAngles> a{};
    float p1 = 0;
    std::array<float, kMaxGroups> g4{}, g5{}, g6{}, g7{}, g8{}, g9{};
    float s1 = 0, s2 = 0;
    std::array<float, 5> t{};  // T1 to T5
    std::array<float, 3> u{};  // U1 to U3
    std::array<float, 3> v{};  // V1 to V3
    std::array<float, 6> w{};  // W1 to W6
    std::array<float, 3> x{};  // X1 to X3
    std::array<float, kMaxDetectors> d1{}, d2{}, d3{};
    std::array<int, kMaxDetectors> z{};
    float y1 = 0, y2 = 0;
    std::array<std::array<int, kMaxAngles>, kMaxDetectors> e1{}, e2{};  // [detector][j]
    int m1 = 0, m2 = 0;
    std::array<std::array<float, kMaxOrder + 1>, kMaxDetectors> c1{}, c2{};
    int listCount = 0;                                 // L
    std::vector<std::vector<CalibrationListEntry>> lists;  // list q at [q-1], c(q) entries
    std::array<int, kFlagCount> flags{};               // F(i) at [i-1]
    float b1 = 1.2763277f, b2 = -200.0f;

    // F(position), position from 1.
    int Flag(int position) const { return flags[static_cast<std::size_t>(position - 1)]; }
};

// The program's calibration record, shared by the routines that use it.
CalibrationParameters& Calibration();

// Reads the calibration file open on `unit` into the program's record and closes the unit.
// A file that ends early, holds a value of the wrong kind or counts more than the record
// holds ends the program with a message naming the file and the line.
void ReadCalibration(int unit);
// The same into a record of the caller's.
void ReadCalibration(int unit, CalibrationParameters& parameters);
