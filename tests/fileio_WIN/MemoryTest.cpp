// The heap made ready at once: what the program allocates afterwards, up to that size, is
// touched without page faults.
#include "fileio_WIN/Memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include <sys/resource.h>

namespace {

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Allocates `bytes`, writes every byte and frees them; returns the page faults that took.
long FaultsOfWriting(std::size_t bytes)
{
    const long before = MinorFaults();
    {
        const auto block = std::make_unique_for_overwrite<char[]>(bytes);
        std::memset(block.get(), 1, bytes);
        asm volatile("" : : "r"(block.get()) : "memory");
    }
    return MinorFaults() - before;
}

TEST(PrepareHeap, AllocationsWithinItAreWrittenWithoutPageFaults)
{
    if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer's allocator keeps a heap of its own";
    // More than the test process has freed before, so that its heap holds no such room yet.
    constexpr std::size_t kPrepared = std::size_t{24} << 20, kUsed = std::size_t{16} << 20;
    FaultsOfWriting(4096);  // the code on the way, faulted in once
    if (!PrepareHeap(kPrepared)) GTEST_SKIP() << "this system cannot populate pages at once (Linux 5.14 and glibc)";
    // 16 MB in fresh pages would take four thousand faults.
    EXPECT_LT(FaultsOfWriting(kUsed), 16);
    // Freed, the memory stays ready for the next allocation.
    EXPECT_LT(FaultsOfWriting(kUsed), 16);
}

}  // namespace
