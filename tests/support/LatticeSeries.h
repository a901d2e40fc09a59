#pragma once
// What the lattice generators of the tests share: their arguments
//   base cells latticeConstant spread count [seed]
// and the writing of one member of the series (moves 1000, 800 and 400 times the member,
// saved configurations the member).
#include "config/Box.h"
#include "config/Configuration.h"
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"

#include <string>
#include <vector>

struct LatticeArguments {
    std::string base;
    int cells = 0;
    float latticeConstant = 0;
    float spread = 0;  // the displacement or the tilt
    int count = 0;
    int seed = 2024;
};

// Fewer than five arguments end the program with the usage line.
inline LatticeArguments ReadLatticeArguments(const std::string& usage)
{
    if (ArgumentCount() < 5) ErrorStop(usage);
    LatticeArguments a;
    std::string text;
    GetArgument(1, a.base);
    GetArgument(2, text);
    ReadFreeFromString(text, a.cells);
    GetArgument(3, text);
    ReadFreeFromString(text, a.latticeConstant);
    GetArgument(4, text);
    ReadFreeFromString(text, a.spread);
    GetArgument(5, text);
    ReadFreeFromString(text, a.count);
    if (GetArgument(6, text) > 0) ReadFreeFromString(text, a.seed);
    return a;
}

inline void WriteLatticeMember(const std::string& base, const std::string& extension, const std::string& title,
                               const Matrix3& box, const std::vector<int>& atomsOfType, const std::vector<float>& rows,
                               int member)
{
    int atoms = 0;
    for (int n : atomsOfType) atoms += n;
    const int unit = FreeUnit();
    if (OpenWrite(unit, base, extension) != 0) ErrorStop("Cannot write " + NameWithExtension(base, extension));
    WriteAtomicConfiguration(title, 1000 * member, 800 * member, 400 * member, member, false, box, atoms,
                             static_cast<int>(atomsOfType.size()), atomsOfType, rows, unit);
    if (!CloseUnit(unit)) ErrorStop("Error writing file " + NameWithExtension(base, extension));
}
