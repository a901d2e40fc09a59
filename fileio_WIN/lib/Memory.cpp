#include "fileio_WIN/Memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

void KeepFreedMemory()
{
#if defined(__GLIBC__) && defined(M_TRIM_THRESHOLD) && defined(M_MMAP_THRESHOLD)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

bool PrepareHeap(std::size_t bytes)
{
    KeepFreedMemory();
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    void* block = std::malloc(bytes);
    if (!block) return false;
    // The whole pages of the block, written by the system at once; freed, they stay in the
    // heap (its top is kept) for the allocations that follow.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (address + page - 1) / page * page;
    const std::uintptr_t end = (address + bytes) / page * page;
    const bool populated =
        end > first && ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
    std::free(block);
    return populated;
#else
    return false;
#endif
}
