/*
 * Splits file names into parts, lists files that match a wildcard path, subfolders included, and
 * tidies a path while measuring it. The functions do not call one another and share no state.
 * Positions they hand back count from 1, with the end included.
 */
#include "viewer/FileNames.h"

#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <fnmatch.h>
#include <sys/stat.h>

// Positions count from the start of the argument, leading blanks included. For "C:\data\run.dat"
// the drive is 1 to 2, the directory 3 to 8, the name 9 to 11 and the extension 13 to 15. Parts
// that are not found keep their initial values.
FileNameParts SplitFileName(std::string_view name)
{
    FileNameParts parts;
    const auto first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) return parts;
    const auto last = name.find_last_not_of(' ');
    int start = static_cast<int>(first) + 1;
    const int end = static_cast<int>(last) + 1;
    const std::string_view text = name.substr(0, last + 1);
    const auto colon = text.find(':', first);
    if (colon != std::string_view::npos) {
        parts.driveStart = start;
        parts.driveEnd = static_cast<int>(colon) + 1;
        start = parts.driveEnd + 1;
    }
    const auto separator = text.find_last_of("\\/>]");
    // A separator before the colon belongs to the drive part and is passed over.
    if (separator != std::string_view::npos && static_cast<int>(separator) + 1 >= start) {
        parts.directoryStart = start;
        parts.directoryEnd = static_cast<int>(separator) + 1;
        start = parts.directoryEnd + 1;
    }
    const auto dot = text.find_last_of('.');
    int nameEnd = end;
    // A dot inside the directory does not count, so "a.b/c" has no extension. "run." has none
    // either, and ".dat" has an extension but no name.
    if (dot != std::string_view::npos && static_cast<int>(dot) + 1 >= start) {
        nameEnd = static_cast<int>(dot);
        if (static_cast<int>(dot) + 2 <= end) {
            parts.extensionStart = static_cast<int>(dot) + 2;
            parts.extensionEnd = end;
        }
    }
    if (start <= nameEnd) {
        parts.nameStart = start;
        parts.nameEnd = nameEnd;
    }
    return parts;
}

// Writes the matching files of a folder first and then goes into its matching subfolders, where
// everything is listed because the pattern becomes "*". count is added to, not reset, so the
// caller sets its start value. A folder that cannot be read ends its scan without a message.
void ListFilesRecursive(int unit, std::string_view wildcardPath, int& count, int flag)
{
    namespace fs = std::filesystem;
    const std::string path(wildcardPath);
    const auto separator = path.find_last_of("/\\");
    // The files are listed under the directory part of the path: with a pattern such as
    // "a*" the text before the '*' is part of each name already.
    const std::string prefix = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    const std::string folder = prefix.empty() ? std::string(".") : prefix;
    const std::string pattern = separator == std::string::npos ? path : path.substr(separator + 1);

    std::vector<fs::directory_entry> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0) entries.push_back(*it);
    }
    // A directory iterator gives no fixed order, so sorting makes the listing repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    for (const auto& entry : entries) {
        std::error_code e;
        if (entry.is_directory(e)) continue;
        WriteLine(unit, prefix + entry.path().filename().string());
        if (flag == 1) {
            struct stat info {};
            // The modification time in seconds, or 0 if the file cannot be examined.
            const long long stamp = ::stat(entry.path().c_str(), &info) == 0 ? static_cast<long long>(info.st_mtime) : 0;
            WriteFree(unit, stamp, stamp);
        }
        ++count;
    }
    for (const auto& entry : entries) {
        std::error_code e;
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory(e) || name == "." || name == "..") continue;
        ListFilesRecursive(unit, prefix + name + "/*", count, flag);
    }
}

// Removes leading blanks from path itself but leaves trailing ones, which length does not count. "
// /data/run1  " gives lastSeparator 6 and length 10. A blank inside sets errorFlag to 1 and leaves
// both numbers at 0; the flag is not cleared here, so the caller does that first.
void CheckPathName(std::string& path, int& lastSeparator, int& length, int& errorFlag)
{
    lastSeparator = 0;
    length = 0;
    const auto first = path.find_first_not_of(' ');
    if (first == std::string::npos) return;
    path.erase(0, first);
    const auto last = path.find_last_not_of(' ');
    const std::string_view text = std::string_view(path).substr(0, last + 1);
    if (text.find(' ') != std::string_view::npos) {
        errorFlag = 1;
        return;
    }
    const auto separator = text.find_last_of("/\\");
    lastSeparator = separator == std::string_view::npos ? 0 : static_cast<int>(separator) + 1;
    length = static_cast<int>(text.size());
}
