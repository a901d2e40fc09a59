#pragma once
// The conversion of a space-group table given in free format into the fixed layout of
// spacegroups.dat: number fields normalised, section headers replaced by the standard ones,
// the comments of centring, matrix, record and site lines kept, table lines and operations
// numbered.
#include <string>
#include <vector>

// Capacities of one record, as the table's readers hold it.
constexpr int kTableCentringTypes = 7;
constexpr int kTableMaxCentringVectors = 4;
constexpr int kTableMaxOperations = 192;
constexpr int kTableMaxSites = 48;
constexpr int kTableMaxCodes = 192;

// The part of the table that failed (0: the whole input was converted).
enum SymmetryTableError {
    kTableConverted = 0,
    kCentringFailed = 1,
    kFormsFailed = 2,
    kRotationsFailed = 3,
    kHexagonalRotationsFailed = 4,
    kReciprocalCodesFailed = 5,
    kDirectCodesFailed = 6,
    kReciprocalRelationsFailed = 7,
    kDirectRelationsFailed = 8,
    kRecordHeaderFailed = 11,
    kRecordCountFailed = 12,
    kOperationFailed = 13,
    kSiteFailed = 14,
    kSiteCodesFailed = 15,
};

struct SymmetryConversion {
    int error = kTableConverted;
    std::string problem;  // what failed, with its input line number, when error is not 0
    int records = 0;      // records written
    // The records end at the first line that is neither a record header, nor blank, nor a
    // "!" comment: that line (number and text) and the count of lines from it to the end.
    int stopLineNumber = 0;
    std::string stopLine;
    int linesNotConverted = 0;
};

// Converts the input unit (open for reading) onto the output unit (open for writing).
// A read that fails, or a count beyond the capacities, ends the conversion with its part's
// code; an input that ends inside a section or a record stops the program with a message.
SymmetryConversion ConvertSymmetryTable(int inputUnit, int outputUnit);

// The code lines of a site: the codes as I3, 24 to a line; one empty line when there are none.
std::vector<std::string> CodeLines(const std::vector<int>& codes);
