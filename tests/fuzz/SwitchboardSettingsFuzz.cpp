// The launcher's settings file (Switchboard.ini) on any bytes: the remembered directory is
// one line without blanks around it, and a directory remembered as the launcher writes it
// (the name and a line feed) reads back as itself. A name ending in a carriage return is
// not: the reader takes one as part of a Windows line end (the launcher writes directories
// with a final "/").
#include "FuzzSupport.h"
#include "launcher/LogicalNames.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzFile("Switchboard.ini", data, size);
    const std::string directory = launcher::RememberedDirectory(input);
    FuzzCheck(directory.find('\n') == std::string::npos, "the directory holds a line end");
    FuzzCheck(directory.empty() || (directory.front() != ' ' && directory.back() != ' '),
              "the directory keeps surrounding blanks");
    FuzzCheck(directory.size() <= size, "the directory is longer than the file");
    if (!directory.empty() && directory.back() != '\r') {
        const std::string copy = FuzzPath("Again.ini");
        FuzzCheck(launcher::ReplaceFile(copy, directory + "\n").empty(), "the settings cannot be written");
        FuzzCheck(launcher::RememberedDirectory(copy) == directory, "a remembered directory reads back otherwise");
    }
    return 0;
}
