#include "config/AtomIndexList.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

void WriteAtomIndexList(int unit, const std::vector<int>& indices, std::optional<float> angle)
{
    const int count = static_cast<int>(indices.size());
    if (angle) WriteFree(unit, count, *angle);
    else WriteFree(unit, count);
    WriteLine(unit, "");
    for (int index : indices) WriteFree(unit, index);
}

std::vector<int> ReadAtomIndexList(std::string_view name)
{
    const std::string path = NameWithExtension(name, ".lst");
    const int unit = FreeUnit();
    if (OpenRead(unit, name, ".lst") != 0) ErrorStop("Cannot open atom index file " + path);
    auto fail = [&](const std::string& what) {
        CloseUnit(unit);
        ErrorStop("Atom index file " + path + ": " + what);
    };
    // The first value only: a writer may have put an angle after the count.
    std::string line;
    if (ReadLine(unit, line) != 0) fail("no count line");
    int count = 0;
    if (ReadFreeFromString(line, count) != 0) fail("cannot read the count (" + TextForMessage(line) + ")");
    if (count < 0) fail("the count is negative (" + std::to_string(count) + ")");
    if (ReadLine(unit, line) != 0 && count > 0) fail("the list ends before its indices");
    // Grown as read, so a false count cannot claim memory the file does not fill.
    std::vector<int> indices;
    for (int k = 1; k <= count; ++k) {
        if (ReadLine(unit, line) != 0)
            fail("the list ends after " + std::to_string(k - 1) + " of " + std::to_string(count) + " indices");
        int index = 0;
        if (ReadFreeFromString(line, index) != 0)
            fail("cannot read index " + std::to_string(k) + " (" + TextForMessage(line) + ")");
        indices.push_back(index);
    }
    CloseUnit(unit);
    return indices;
}
