#pragma once
// The cases of tests/fixtures/reduction/smoothing/smoothing_cases.txt (made by generate.py
// beside it with scipy and numpy): a head line "KIND NAME numbers..." followed by one line per
// array.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace smoothing {

struct FixtureCase {
    std::string kind, name;
    std::vector<double> numbers;             // the numbers of the head line
    std::vector<std::vector<float>> arrays;  // the lines that follow
};

inline std::size_t ArraysOf(const std::string& kind) { return kind == "smooth" ? 4 : kind == "bridge" ? 2 : 5; }

inline std::vector<FixtureCase> Cases(const std::string& kind)
{
    std::ifstream in(std::string(HVZP_FIXTURES) + "/reduction/smoothing/smoothing_cases.txt");
    std::vector<FixtureCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream head(line);
        FixtureCase c;
        head >> c.kind >> c.name;
        if (c.kind.empty() || c.kind[0] == '#') continue;
        double v;
        while (head >> v) c.numbers.push_back(v);
        for (std::size_t a = 0; a < ArraysOf(c.kind) && std::getline(in, line); ++a) {
            std::istringstream values(line);
            c.arrays.emplace_back();
            while (values >> v) c.arrays.back().push_back(static_cast<float>(v));
        }
        if (c.kind == kind) cases.push_back(std::move(c));
    }
    return cases;
}

inline std::string CaseName(const FixtureCase& c) { return c.name; }

}  // namespace smoothing
