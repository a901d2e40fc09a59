/*
 * Adjusts how the heap keeps freed memory, and builds the messages for a file too large to be read
 * into memory.
 */
#include "fileio_WIN/Memory.h"

#include "fileio_WIN/Dialogue.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepFreedMemory()
{
#if defined(__GLIBC__) && defined(M_TRIM_THRESHOLD) && defined(M_MMAP_THRESHOLD)
    // With glibc, requests below 32 MiB normally come from the heap, and free memory at its top is
    // given back only beyond 1 GiB.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

std::string SizeText(std::uintmax_t bytes)
{
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    static const char* const units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    // Starts in kB, so 1536 bytes become "1.5 kB".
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
    // When the size cannot be found, the message leaves it out.
    if (error) ErrorStop("Not enough memory to read " + path);
    StopNoMemoryToRead(path, bytes);
}
