#include "reduction/RunStorage.h"

#include <cstdint>
#include <map>
#include <mutex>

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

namespace {

constexpr std::size_t kLargeBlock = std::size_t{32} << 10;
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kRegion = std::size_t{16} << 20;
constexpr std::size_t kAlignment = 64;

// Regions are never returned to the system: a program keeps at most a few sets' worth.
struct RunStore {
    std::mutex mutex;
    char* next = nullptr;
    std::size_t left = 0;
    std::map<std::size_t, std::vector<void*>> released;  // by rounded size

    void* Carve(std::size_t bytes)
    {
        if (left < bytes) {
            const std::size_t size = bytes > kRegion ? (bytes + kLargePage - 1) / kLargePage * kLargePage : kRegion;
            // Room to align the region to a large page, so that every large page in it can be one.
            void* mapped = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED) return nullptr;
            const auto start = (reinterpret_cast<std::uintptr_t>(mapped) + kLargePage - 1) & ~(kLargePage - 1);
            next = reinterpret_cast<char*>(start);
            left = size;
            // Only advice: without large pages the region works in small ones.
            ::madvise(next, left, MADV_HUGEPAGE);
            // Under the address sanitizer the region is out of bounds until a block of it is
            // given out, so an overrun of a block or a use after its release is caught.
            ASAN_POISON_MEMORY_REGION(next, left);
        }
        void* block = next;
        next += bytes;
        left -= bytes;
        return block;
    }
};

RunStore& Store()
{
    static RunStore store;
    return store;
}

std::size_t Rounded(std::size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

}  // namespace


void* AllocateRunBlock(std::size_t bytes)
{
    if (bytes < kLargeBlock) return ::operator new(bytes);
    const std::size_t size = Rounded(bytes);
    RunStore& store = Store();
    const std::lock_guard lock(store.mutex);
    auto it = store.released.find(size);
    if (it != store.released.end() && !it->second.empty()) {
        void* block = it->second.back();
        it->second.pop_back();
        ASAN_UNPOISON_MEMORY_REGION(block, bytes);
        return block;
    }
    void* block = store.Carve(size);
    if (!block) throw std::bad_alloc();
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
    return block;
}

void ReleaseRunBlock(void* block, std::size_t bytes)
{
    if (!block) return;
    if (bytes < kLargeBlock) {
        ::operator delete(block);
        return;
    }
    ASAN_POISON_MEMORY_REGION(block, bytes);
    RunStore& store = Store();
    const std::lock_guard lock(store.mutex);
    store.released[Rounded(bytes)].push_back(block);
}
