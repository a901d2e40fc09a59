// The storage of raw runs' counts: blocks hold their values side by side, and a block given
// back serves the next one of its size.
#include "reduction/RunStorage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RunStorage, BlocksKeepTheirValuesAndAReturnedBlockIsTakenAgain)
{
    std::vector<RunCounts> runs;
    for (int r = 0; r < 40; ++r) {
        runs.emplace_back(10000);
        for (std::size_t k = 0; k < 10000; ++k) runs.back()[k] = static_cast<float>(r * 10000 + k);
    }
    RunCounts small(100, 1.5f);
    for (int r = 0; r < 40; ++r)
        for (std::size_t k = 0; k < 10000; k += 999)
            ASSERT_EQ(runs[static_cast<std::size_t>(r)][k], static_cast<float>(r * 10000 + k)) << r;
    const float* returned = runs[7].data();
    runs.erase(runs.begin() + 7);
    const RunCounts again(10000, 2.0f);
    if (!kRunBlocksFromHeap) {
        EXPECT_EQ(again.data(), returned);  // else the heap serves it
    }
    EXPECT_EQ(again[9999], 2.0f);
    EXPECT_EQ(runs[7][0], 80000.0f);
    EXPECT_EQ(small[99], 1.5f);
}

}  // namespace
