// The storage of raw runs' counts: blocks hold their values side by side, and a block given
// back serves the next one of its size.
#include "reduction/RunStorage.h"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define RUN_STORAGE_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUN_STORAGE_CHECKED 1
#endif
#endif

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
    EXPECT_EQ(again.data(), returned);
    EXPECT_EQ(again[9999], 2.0f);
    EXPECT_EQ(runs[7][0], 80000.0f);
    EXPECT_EQ(small[99], 1.5f);
}

#if RUN_STORAGE_CHECKED
// The blocks come from regions of the storage's own in the checking build too: there every byte
// not given out is out of bounds, so an overrun or a use after release is reported.
TEST(RunStorage, UnderTheAddressSanitizerOnlyTheBlocksGivenOutAreInBounds)
{
    constexpr std::size_t kValues = 10000;
    const float* kept = nullptr;
    {
        RunCounts run(kValues, 1.0f);
        kept = run.data();
        EXPECT_EQ(__asan_region_is_poisoned(const_cast<float*>(kept), kValues * sizeof(float)), nullptr);
        EXPECT_TRUE(__asan_address_is_poisoned(kept + kValues));
    }
    EXPECT_TRUE(__asan_address_is_poisoned(kept));
    EXPECT_TRUE(__asan_address_is_poisoned(kept + kValues - 1));
}
#endif

}  // namespace
