#pragma once
// CellScope's file-name routines: the parts of a name, a recursive listing of the files that
// match a wildcard, and a check of a path. Positions are 1-based; 0 means absent.
#include <string>
#include <string_view>

struct FileNameParts {
    int driveStart = 0, driveEnd = 0;
    int directoryStart = 0, directoryEnd = 0;
    int nameStart = 0, nameEnd = 0;
    int extensionStart = 0, extensionEnd = 0;
};

// Drive (up to a ':'), directory (up to the last '\', '/', '>' or ']'), name and extension
// (after the last '.' behind the directory), between the first and last non-blank.
FileNameParts SplitFileName(std::string_view name);

// Writes to the open unit one line per file that matches the wildcard path (the path's
// directory part followed by the file's name) and, when flag is 1, a free-format line with the
// file's two time stamps (its modification time in seconds, twice); then does the same in
// every matching directory with "/*". count grows by the files listed. Entries come in name
// order.
void ListFilesRecursive(int unit, std::string_view wildcardPath, int& count, int flag);

// Moves the path left over its leading blanks; a blank inside it sets errorFlag 1 and gives
// 0 and 0; otherwise lastSeparator is the position of its last '/' or '\' (0 for none) and
// length its length without trailing blanks. A blank path gives 0 and 0.
void CheckPathName(std::string& path, int& lastSeparator, int& length, int& errorFlag);
