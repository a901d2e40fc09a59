#pragma once
// The distribution of the products of the spins of atom pairs over cos(theta) bins, per pair
// of magnetic types and distance shell, summed over the configurations of a set.
#include "UsefulAnalyzeScfg/SpinPairLoop.h"

#include <cstdint>
#include <vector>

constexpr int kMaxShellTypes = 20;
constexpr int kMaxShellBins = 50;
constexpr int kMaxShells = 1000;

struct ShellHistogram {
    int shells = 0, bins = 0, pairs = 0;
    float rmin = 0, dr = 0;
    std::vector<std::int64_t> counts;  // ((s - 1) * bins + e - 1) * pairs + p - 1
    std::vector<std::int64_t> totals;  // (s - 1) * pairs + p - 1
    void Reset(int shellCount, int binCount, int entryCount, float innerRadius, float width);
};

// The shell of a distance, 1.. (truncation toward zero, so a pair less than dr inside rmin
// falls into the first), or 0 when it has none.
int ShellOf(float r, float rmin, float dr, int shells);

// The cos(theta) bin, 1..bins, of a product: trunc((v + 1) * bins / 2) + 1, kept within 1..bins.
int ShellCosineBin(float v, int bins);

// Adds every pair of sites once (entries a <= b): the fast loop finds them through the cell
// list on all cores, the plain one visits all pairs; the integer sums are the same.
void AddShellPairs(const SpinSites& sites, const Matrix3& metric, bool truncated, ShellHistogram& histogram,
                   PairLoop loop = PairLoop::Fast, int threads = 0);
