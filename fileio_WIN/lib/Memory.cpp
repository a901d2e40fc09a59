#include "fileio_WIN/Memory.h"

#include "fileio_WIN/Dialogue.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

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

std::string SizeText(std::uintmax_t bytes)
{
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    static const char* const units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double size = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // 1023.96 MB would show as "1024.0 MB": it goes up a unit too.
    while (size >= 1023.95 && unit + 1 < std::size(units)) {
        size /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", size, units[unit]);
    return text;
}

void StopNoMemoryToRead(std::string_view name, std::uintmax_t bytes)
{
    ErrorStop("Not enough memory to read " + std::string(name) + " (" + SizeText(bytes) + ")");
}

void StopNoMemoryToRead(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error) ErrorStop("Not enough memory to read " + path);
    StopNoMemoryToRead(path, bytes);
}
