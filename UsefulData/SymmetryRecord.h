#pragma once
// The pieces of one new space-group record: the shared tables it refers to (read from the
// installed spacegroups.dat), a Wyckoff site's first position parsed from a coordinate
// triplet such as (x,-y,z+1/2), the site's distinct equivalent positions under the group's
// operations, and the lines of the record as they go into the table.
#include "config/Box.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

constexpr int kFirstPositionForms = 26;
constexpr int kRotations = 72;

// The centring vectors of one centring type and the tables every record refers to.
struct SymmetryBase {
    std::vector<std::array<float, 3>> centringVectors;
    std::array<Matrix3, kFirstPositionForms> forms{};
    std::array<Matrix3, kRotations> rotations{};
};

// Writes "Reading symmetry data from " and the table's path on the screen and reads the
// centring vectors of the type (1 to 7) and the forms and rotations. Returns 0, or 1 when
// the table cannot be opened (base untouched). A table that does not hold what is expected
// stops the program with a message naming it.
int ReadSymmetryBase(int centringType, SymmetryBase& base);

// A first position: coordinate c is sum over v of coefficients[c][v] p_v plus constant[c],
// for the free parameters p = (x, y, z).
struct SiteForm {
    std::array<std::array<int, 3>, 3> coefficients{};
    std::array<float, 3> constant{};
};

// Parses a triplet such as "(x,-y+1/2,1/4)" or "(-x+y,2x,z)": an opening "(" is dropped, the
// third component ends at ")" or the end of the text, a component holds each letter at most
// once with an integer (or a lone sign) before it and an optional constant (a number or a
// fraction) after its last letter. False, with the reason, for anything else.
bool ParseSiteTriplet(std::string_view answer, SiteForm& form, std::string& problem);

struct SymmetryOperation {
    int rotation = 1;  // row of the rotation table, 1 to 72
    std::array<float, 3> translation{};
};

struct EquivalentPosition {
    std::string key;                // the coordinate text without translations
    std::array<float, 3> reduced{};  // the translation part, each in [0, 1)
    std::string text;               // the full coordinate text
    std::vector<int> operations;    // the operations (from 1) that give it, in order
};

// The site's distinct positions, in the order the operations first give them: two images are
// the same position when their coordinate texts agree and their translations differ by a
// centring vector (each component within 0.01).
std::vector<EquivalentPosition> EquivalentPositions(const SiteForm& site, const std::vector<SymmetryOperation>& operations,
                                                    const SymmetryBase& base);

// The number (1 to 26) of the last form whose matrix equals the site's coefficients; 0 when none.
int FirstPositionForm(const SiteForm& site, const SymmetryBase& base);

// The letter of site w (from 1, in dialogue order) of n: the first asked is the highest, the
// last is "a".
char SiteLetter(int w, int n);

// A site's lines: the site line, its code lines and one checking comment line per position.
std::vector<std::string> SiteLines(const SiteForm& site, int formNumber, const std::vector<EquivalentPosition>& positions,
                                   int centringCount, char letter);
