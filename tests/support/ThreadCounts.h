#pragma once
// The thread counts a test compares a parallel loop's results on. A build without OpenMP runs
// every parallel loop on one thread, so there the further counts would only repeat the first.
#include "config/Threads.h"

#include <initializer_list>
#include <vector>

inline std::vector<int> ThreadCountsToCompare(std::initializer_list<int> counts)
{
    if (ThreadCount(2) > 1) return counts;
    return {*counts.begin()};
}
