#pragma once
// The mean and spread of the members of a set (the configurations of a series, the lines of a
// table), summed as the members come. The spread is the population standard deviation taken
// from the sums, sqrt(|squares / n - mean^2|): the absolute value keeps the rounding residue
// of equal members (a variance a few units of the last place below 0) a tiny spread, not NaN.
//
// Real is the precision of the sums and of every step after them: the programs keep their
// single- or double-precision results by choosing it, and the steps stay in this order.
// With no member both the mean and the spread are 0 / 0: callers check Count() first.
#include <cmath>

template <class Real>
class MeanSpread {
public:
    void Add(Real x)
    {
        sum_ += x;
        squares_ += x * x;
        ++count_;
    }
    int Count() const { return count_; }
    Real Mean() const { return sum_ / static_cast<Real>(count_); }
    Real Spread() const
    {
        const Real mean = Mean();
        return std::sqrt(std::fabs(squares_ / static_cast<Real>(count_) - mean * mean));
    }

private:
    Real sum_ = 0, squares_ = 0;
    int count_ = 0;
};
