/*
 * Loads the text fixtures of the absorption tests, either as named cases or as plain rows of
 * numbers. Both readers build their path below HVZP_FIXTURES, which the build must define, and
 * pass data lines to the same number parser. A file that cannot be opened gives an empty list and
 * no error, so a test has to check the count itself.
 */
#pragma once
// Reading the reference values made once with scipy and numpy
// (tests/fixtures/reduction/absorption/generate.py): lines of numbers ("nan" where no
// reference was computed), "#" lines are comments, "case NAME" lines start a case.
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

inline std::string AbsorptionFixture(const std::string& file)
{
    return std::string(HVZP_FIXTURES) + "/reduction/absorption/" + file;
}

inline std::vector<double> AbsorptionNumbers(const std::string& line)
{
    std::istringstream in(line);
    std::vector<double> values;
    // Only the exact word "nan" is special; any other token that does not start with a number
    // makes std::stod throw.
    std::string token;
    while (in >> token) values.push_back(token == "nan" ? NAN : std::stod(token));
    return values;
}

struct AbsorptionCase {
    std::string name;
    std::vector<std::vector<double>> rows;
};
inline void PrintTo(const AbsorptionCase& c, std::ostream* out) { *out << c.name; }

inline std::vector<AbsorptionCase> AbsorptionCases(const std::string& file)
{
    std::ifstream in(AbsorptionFixture(file));
    std::vector<AbsorptionCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Matches "case " only at the start of a line. Numbers before the first case belong to
        // none and are dropped.
        if (line.rfind("case ", 0) == 0) cases.push_back({line.substr(5), {}});
        else if (!cases.empty()) cases.back().rows.push_back(AbsorptionNumbers(line));
    }
    return cases;
}

inline std::vector<std::vector<double>> AbsorptionRows(const std::string& file)
{
    std::ifstream in(AbsorptionFixture(file));
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') rows.push_back(AbsorptionNumbers(line));
    return rows;
}
