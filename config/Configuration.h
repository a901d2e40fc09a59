#pragma once
// The configuration record and the "Version 3" configuration file, in its
// three forms: the record form sizes its own arrays, the array form works on the caller's
// arrays with their capacities, the atomic form wraps the array form for files with one
// site per type and no Euler angles (atomic and spin configurations).
//
// The routines read from and write to a unit the caller has opened; they neither open nor
// close it. A reader that meets a file it cannot take stops the program itself: the
// message, naming the file (its path, or the unit when it has none), goes to the screen as
// a free-format write and the program ends with status 1.
// Every form stops on a value that is not a finite 32-bit real (naming file, line and
// field), on negative counts or type counts that do not add up to the total, on box vectors
// that span no volume, and on counts the rest of the file cannot hold, before anything is
// sized by them.
#include "config/Box.h"
#include "fileio_WIN/Format.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kConfigurationTitleLength = 100;  // the record's title
constexpr std::size_t kArrayTitleLength = 80;           // the title every caller of the array forms passes

// siteCoordinates(k, site, type): 3 x siteCapacity x typeCapacity reals, first index fastest.
// The capacities are the allocated shape, which a smaller configuration read into the
// record keeps. Indices count from 0.
struct SiteCoordinateArray {
    std::vector<float> values;
    int siteCapacity = 0;
    int typeCapacity = 0;

    float& operator()(int k, int site, int type) { return values[Index(k, site, type)]; }
    float operator()(int k, int site, int type) const { return values[Index(k, site, type)]; }
    // The x, y, z of every site of a type, site by site.
    float* Type(int type) { return values.data() + Index(0, 0, type); }
    const float* Type(int type) const { return values.data() + Index(0, 0, type); }
    std::size_t Index(int k, int site, int type) const
    {
        return static_cast<std::size_t>(k) + 3 * (static_cast<std::size_t>(site) +
                                                   static_cast<std::size_t>(siteCapacity) * static_cast<std::size_t>(type));
    }
};

// moleculeRows(k, m): rowLength x rowCapacity reals, one row per molecule (its centre in
// reduced coordinates, then its Euler angles). rowLength is the allocated row length,
// at least 3 + eulerCount. Indices count from 0.
struct MoleculeRowArray {
    std::vector<float> values;
    int rowLength = 0;
    int rowCapacity = 0;

    float& operator()(int k, int molecule) { return values[Index(k, molecule)]; }
    float operator()(int k, int molecule) const { return values[Index(k, molecule)]; }
    float* Row(int molecule) { return values.data() + Index(0, molecule); }
    const float* Row(int molecule) const { return values.data() + Index(0, molecule); }
    std::size_t Index(int k, int molecule) const
    {
        return static_cast<std::size_t>(k) + static_cast<std::size_t>(rowLength) * static_cast<std::size_t>(molecule);
    }
};

// The `Configuration` record. Per-type arrays count types from 0: type t of the
// file (from 1) is element t - 1. The molecules of type t are the rows typeStart[t - 1] to
// typeStart[t] - 1 (from 0).
struct Configuration {
    int movesGenerated = 0;
    int movesTried = 0;
    int movesAccepted = 0;
    int configurationsSaved = 0;
    int moleculeCount = 0;
    int typeCount = 0;
    int maxSites = 0;    // largest number of sites in a molecule of any type
    int eulerCount = 0;  // Euler angles per molecule (0 for atomic files)
    bool empty = false;  // set by AllocateConfiguration when there are no types or no molecules
    std::vector<int> moleculesOfType;
    std::vector<int> sitesOfType;
    std::vector<int> typeStart;  // typeCount + 1 elements, typeStart[0] = 0
    SiteCoordinateArray siteCoordinates;
    MoleculeRowArray moleculeRows;
    Matrix3 box;     // half-edge vectors as columns
    Matrix3 metric;  // not in the file: SetupBox fills it
    bool truncated = false;
    std::string title = std::string(kConfigurationTitleLength, ' ');
};

// ---- record form ----

// Allocates the arrays from the record's counts (each array that is missing or too small).
void AllocateConfiguration(Configuration& configuration);
void ReadConfiguration(Configuration& configuration, int unit);
void WriteConfiguration(Configuration& configuration, int unit);

// ---- array form ----
// siteCoordinates holds 3 x siteCapacity x typeCapacity reals and moleculeRows rowCapacity
// x moleculeCapacity, first index fastest; moleculesOfType and sitesOfType typeCapacity.
// The title is read into `title.length` characters (80 in every program).

void ReadConfigurationArrays(FixedField title, int& movesGenerated, int& movesTried, int& movesAccepted,
                             int& configurationsSaved, int moleculeCapacity, int typeCapacity, int siteCapacity,
                             int rowCapacity, bool& truncated, Matrix3& box, int& moleculeCount, int& typeCount,
                             std::span<int> moleculesOfType, std::span<int> sitesOfType,
                             std::span<float> siteCoordinates, int& eulerCount, std::span<float> moleculeRows,
                             int unit);

// The title is written at its full length after one blank.
void WriteConfigurationArrays(std::string_view title, int movesGenerated, int movesTried, int movesAccepted,
                              int configurationsSaved, int siteCapacity, int rowCapacity, bool truncated,
                              const Matrix3& box, int moleculeCount, int typeCount,
                              std::span<const int> moleculesOfType, std::span<const int> sitesOfType,
                              std::span<const float> siteCoordinates, int eulerCount,
                              std::span<const float> moleculeRows, int unit);

// ---- atomic form: one site per type, no Euler angles; rows of 3 ----

void ReadAtomicConfiguration(FixedField title, int& movesGenerated, int& movesTried, int& movesAccepted,
                             int& configurationsSaved, int moleculeCapacity, int typeCapacity, bool& truncated,
                             Matrix3& box, int& moleculeCount, int& typeCount, std::span<int> moleculesOfType,
                             std::span<float> moleculeRows, int unit);

void WriteAtomicConfiguration(std::string_view title, int movesGenerated, int movesTried, int movesAccepted,
                              int configurationsSaved, bool truncated, const Matrix3& box, int moleculeCount,
                              int typeCount, std::span<const int> moleculesOfType,
                              std::span<const float> moleculeRows, int unit);
