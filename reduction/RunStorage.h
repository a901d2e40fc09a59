#pragma once
// Storage for the summed counts of raw runs. A data set keeps 40 KB of counts per run (20
// detectors of 500 channels) for its statistics and its skip dialogue, so a set of 150 runs
// touches 6 MB of fresh memory; in pages of 4 KB that is a page fault per 4 KB, which costs
// more than reading the runs. Blocks of 32 KB or more are therefore carved from regions that
// the system is asked to back with large pages, and a block given back is kept for the next
// block of its size (the runs of one set all have the same size). Smaller blocks come from
// the ordinary heap. Under the address sanitizer the same regions are used, with every part
// not given out marked out of bounds.
#include <cstddef>
#include <new>
#include <vector>

void* AllocateRunBlock(std::size_t bytes);
void ReleaseRunBlock(void* block, std::size_t bytes);

template <class T>
struct RunStorageAllocator {
    using value_type = T;
    RunStorageAllocator() = default;
    template <class U>
    RunStorageAllocator(const RunStorageAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateRunBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { ReleaseRunBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const RunStorageAllocator<U>&) const noexcept
    {
        return true;
    }
};

// Summed channel k of detector d at [(d-1)*500 + k-1].
using RunCounts = std::vector<float, RunStorageAllocator<float>>;
