#pragma once
// The symmetry of one space group and setting, read from the table spacegroups.dat, the
// Wyckoff site labels typed by users, and two integer cell transformations.
#include "config/Box.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

constexpr int kMaxCentringVectors = 4;
constexpr int kMaxOperations = 192;
constexpr int kMaxWyckoffPositions = 48;
constexpr int kMaxCodesPerPosition = 192;
constexpr int kConstraintRows = 19;

struct WyckoffPosition {
    int multiplicity = 0;
    // The row of the four displacement-constraint tables that applies to the position.
    int constraintRow = 0;
    // First position = positionMatrix (x, y, z) + constantPart for the free parameters x, y, z.
    Matrix3 positionMatrix;
    std::array<float, 3> constantPart{};
    // Operations (numbered from 1) that, with each centring vector, give the other positions.
    std::vector<int> operationCodes;
};

struct SpaceGroup {
    int number = 0;
    int setting = 0;
    std::vector<std::array<float, 3>> centringVectors;
    // Operation k maps fractional x to operationMatrices[k] x + operationTranslations[k]
    // (matrix element (row, column) as the table lists it row by row).
    std::vector<Matrix3> operationMatrices;
    std::vector<std::array<float, 3>> operationTranslations;
    // In file order: the last one is the position of letter a.
    std::vector<WyckoffPosition> wyckoffPositions;
    std::array<std::array<int, 6>, kConstraintRows> reciprocalConstraintCodes{};
    std::array<std::array<int, 6>, kConstraintRows> directConstraintCodes{};
    std::array<std::array<float, 6>, kConstraintRows> reciprocalConstraintRelations{};
    std::array<std::array<float, 6>, kConstraintRows> directConstraintRelations{};

    int centringCount() const { return static_cast<int>(centringVectors.size()); }
    int operationCount() const { return static_cast<int>(operationMatrices.size()); }
    int wyckoffCount() const { return static_cast<int>(wyckoffPositions.size()); }
};

// The path of the installed table: HVZP_TABLES (a folder, given a final "/" when it has none)
// followed by "spacegroups.dat", else "spacegroups.dat" in the working directory.
std::string SpaceGroupTablePath();

// Reads the record of the group number and setting from spacegroups.dat (in the directory
// that HVZP_TABLES names, else the working directory). Returns 0 when the record was read,
// 1 when the file cannot be opened or has no such record (the constraint tables are then
// filled all the same when the file could be read that far). A table that does not hold
// the numbers expected, or exceeds a capacity, stops the program with a message.
int ReadSpaceGroup(int number, int setting, SpaceGroup& group);

// The position index (from 1, as in group.wyckoffPositions) and first position of a site
// label such as "4a 0.1 0.2 0.3": the letter a names the last position, b the one before,
// and after z the letters continue with aa, ab, ... when the group has more than 26.
// A label without a word, with a letter the group does not have, or without three numbers
// after the word stops the program with a message.
void ParseWyckoffSite(std::string_view label, const SpaceGroup& group, int& index, std::array<float, 3>& position);

// The integer cell transformation T chosen by the code (0 keeps S), with A = scale
// adj(T) and det(T). Codes outside -8..8 stop the program.
void SymmetryCode(int code, const std::array<int, 3>& counts, const IntegerMatrix3& m, int scale, IntegerMatrix3& s,
                  int& scaleOut, IntegerMatrix3& scaledInverse, int& determinant);

// The lengths, angles (degrees) and half-edge box vectors (columns a, b, c) of the cell
// transformed by T. An unknown Cartesian code stops the program.
void CartesianCode(int code, const std::array<int, 3>& counts, const std::array<float, 3>& lengths,
                   const std::array<float, 3>& anglesDegrees, IntegerMatrix3& s, int& denominator, int& cartesianCode,
                   IntegerMatrix3& t, std::array<float, 3>& newLengths, std::array<float, 3>& newAnglesDegrees,
                   Matrix3& box);
