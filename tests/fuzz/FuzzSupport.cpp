/*
 * Gives the fuzz targets their private folder, their files and a guarded way to run library code.
 * The folder is made on the first call that needs it and its path is kept for the life of the
 * process, so later inputs reuse it. RunReader turns a ProgramEnd into a false result and leaves
 * no unit open for the next run, while a failed FuzzCheck aborts.
 */
#include "tests/fuzz/FuzzSupport.h"

#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {
// Empty until FuzzFolder has made the folder; that is also the test for the first call.
std::string folder;

void RemoveFolder()
{
    // The error_code overload reports failure without throwing, which matters in an exit handler.
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

// Descriptor 2 is left alone, so failed checks and sanitizer reports still show.
void Silence()
{
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) return;
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::close(null);
}
}  // namespace

const std::string& FuzzFolder()
{
    if (folder.empty()) {
        // Memory-backed when there is such a folder: fast, and a removed file's inode number
        // is not handed to the next file (the runtime remembers its inputs by inode).
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                      : std::filesystem::temp_directory_path();
        std::string pattern = (base / "hvzp-fuzz-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer ending in a null.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!::mkdtemp(buffer.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        folder = buffer.data();
        std::atexit(RemoveFolder);
        Silence();
    }
    return folder;
}

std::string FuzzPath(std::string_view name) { return FuzzFolder() + "/" + std::string(name); }

// The stream is closed on return, so the bytes are out before a caller opens the path.
std::string WriteFuzzFile(std::string_view name, std::string_view bytes)
{
    const std::string path = FuzzPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string WriteFuzzFile(std::string_view name, const std::uint8_t* data, std::size_t size)
{
    return WriteFuzzFile(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

std::string CopyFuzzFile(std::string_view from, std::string_view to)
{
    std::ifstream in(FuzzPath(from), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return WriteFuzzFile(to, bytes);
}

bool RunReader(void (*body)(void*), void* context)
{
    // Silences the screen and keyboard even for a body that uses no file.
    FuzzFolder();
    bool returned = true;
    try {
        body(context);
    } catch (const ProgramEnd&) {
        returned = false;
        // As after a program's fatal end: the outputs still open are given up, not put in place.
        DiscardOpenOutputs();
    }
    // Must follow the discard, or the outputs of a stopped program would be closed as if complete.
    CloseAllUnits();
    return returned;
}

void FuzzCheck(bool condition, std::string_view what)
{
    if (condition) return;
    // A string_view need not end in a null, so the length is passed along.
    std::fprintf(stderr, "Fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

bool SameReal(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }
bool SameReal(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }
