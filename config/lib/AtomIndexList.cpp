/*
 * Writes and reads a list of integer indices as text: a count line that may carry a real number
 * after the count, one line without data, then one index per line. TryReadAtomIndexList hands
 * failures back as a message and closes its unit on each path after a successful open, while
 * ReadAtomIndexList turns the same message into a program stop. The writer leaves opening and
 * closing its unit to the caller.
 */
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

std::optional<std::vector<int>> TryReadAtomIndexList(std::string_view name, std::string& problem)
{
    const std::string path = NameWithExtension(name, ".lst");
    const int unit = FreeUnit();
    if (const int status = OpenRead(unit, name, ".lst"); status != 0) {
        problem = "Cannot open atom index file " + path;
        if (!IsNoSuchFile(status)) problem += " (" + OpenStatusText(status) + ")";
        return std::nullopt;
    }
    // For use only once the unit is open; the failed open above returns directly because it has
    // nothing to close.
    auto fail = [&](const std::string& what) {
        CloseUnit(unit);
        problem = "Atom index file " + path + ": " + what;
        return std::nullopt;
    };
    // The first value only: a writer may have put an angle after the count.
    std::string line;
    if (ReadLine(unit, line) != 0) return fail("no count line");
    int count = 0;
    if (ReadFreeFromString(line, count) != 0) return fail("cannot read the count (" + TextForMessage(line) + ")");
    if (count < 0) return fail("the count is negative (" + std::to_string(count) + ")");
    // Passes over the empty line the writer puts after the count. A count of 0 tolerates its
    // absence, so a file holding just "0" gives an empty list.
    if (ReadLine(unit, line) != 0 && count > 0) return fail("the list ends before its indices");
    // Grown as read, so a false count cannot claim memory the file does not fill.
    std::vector<int> indices;
    for (int k = 1; k <= count; ++k) {
        if (ReadLine(unit, line) != 0)
            return fail("the list ends after " + std::to_string(k - 1) + " of " + std::to_string(count) + " indices");
        int index = 0;
        if (ReadFreeFromString(line, index) != 0)
            return fail("cannot read index " + std::to_string(k) + " (" + TextForMessage(line) + ")");
        indices.push_back(index);
    }
    CloseUnit(unit);
    return indices;
}

std::vector<int> ReadAtomIndexList(std::string_view name)
{
    std::string problem;
    std::optional<std::vector<int>> indices = TryReadAtomIndexList(name, problem);
    if (!indices) ErrorStop(problem);
    // Dereferencing relies on ErrorStop not returning.
    return *std::move(indices);
}
