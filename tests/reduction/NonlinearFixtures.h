#pragma once
// Reading the reference values made once with scipy and numpy
// (tests/fixtures/reduction/nonlinear/generate.py): lines of numbers, "#" lines are comments,
// "case NAME" lines start a case.
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<double> ParseNumbers(const std::string& line)
{
    std::istringstream in(line);
    std::vector<double> values;
    double v;
    while (in >> v) values.push_back(v);
    return values;
}

// The lines of a reference file that are not comments.
inline std::vector<std::string> ReferenceLines(const std::string& file)
{
    std::ifstream in(std::string(HVZP_FIXTURES) + "/reduction/nonlinear/" + file);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

// The cases of a reference file: the name and the lines up to the next case.
struct ReferenceCase {
    std::string name;
    std::vector<std::vector<double>> rows;
};

inline void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }

inline std::vector<ReferenceCase> ReferenceCases(const std::string& file)
{
    std::vector<ReferenceCase> cases;
    for (const std::string& line : ReferenceLines(file)) {
        if (line.rfind("case ", 0) == 0) cases.push_back({line.substr(5), {}});
        else if (!cases.empty()) cases.back().rows.push_back(ParseNumbers(line));
    }
    return cases;
}

template <class Real = float>
std::vector<Real> AsReal(const std::vector<double>& v)
{
    return std::vector<Real>(v.begin(), v.end());
}
