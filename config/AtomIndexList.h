#pragma once
// Atom index lists (.lst): a selection of atoms of a configuration named by their row
// numbers, counting from 1 over all types in file order. The spin programs write them, the
// atom editor reads them.
//
//     line 1   the number of indices N (a writer may put a real after it: a deviation angle)
//     line 2   free text (empty from the spin programs), skipped by the reader
//     then N lines of one index each (the first value of the line is taken)
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Writes a list on a unit opened by the caller: the count (with the angle after it when one
// is given), an empty line, then the indices one to a line.
void WriteAtomIndexList(int unit, const std::vector<int>& indices, std::optional<float> angle = std::nullopt);

// Reads the list of a file (".lst" added when its last part has no extension). A file that
// cannot be opened, a count that is negative or cannot be read, or fewer index lines than the
// count end the program with a message naming the file.
std::vector<int> ReadAtomIndexList(std::string_view name);
// The same for a program that goes on after a list it cannot use (an editor): nothing, with
// the message in `problem`, where ReadAtomIndexList would stop.
std::optional<std::vector<int>> TryReadAtomIndexList(std::string_view name, std::string& problem);
