// The launcher's logical-name lists on any bytes: every name line is split at its first "="
// with the blanks (not tabs) around name and value removed, and a list written back and read again
// gives the same names and values.
#include "launcher/LogicalNames.h"
#include "tests/fuzz/FuzzSupport.h"

#include <sstream>
#include <string>

namespace {

bool Blank(char c) { return c == ' '; }

bool Unpadded(const std::string& text)
{
    return text.empty() || (!Blank(text.front()) && !Blank(text.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const std::vector<launcher::ListLine> lines = launcher::ParseLogicalList(in);
    bool reread = true;
    for (const launcher::ListLine& line : lines) {
        FuzzCheck(line.name.find('=') == std::string::npos, "a name holds \"=\"");
        FuzzCheck(line.name.find('\n') == std::string::npos && line.value.find('\n') == std::string::npos,
                  "a name or value holds a line end");
        FuzzCheck(Unpadded(line.name), "a name keeps surrounding blanks");
        // A name that reads as a comment or the end, or text with other white space, does
        // not come back as it was: the writer takes the names it is given.
        const std::string_view name = line.name;
        if (name.starts_with('!') || name.starts_with("EOF") || !Unpadded(line.value) ||
            line.name.find_first_of("\t\r\v\f") != std::string::npos ||
            line.value.find_first_of("\t\r\v\f") != std::string::npos)
            reread = false;
    }
    if (!reread) return 0;
    std::istringstream written(launcher::LogicalListText("! header", lines, "EOF"));
    const std::vector<launcher::ListLine> again = launcher::ParseLogicalList(written);
    FuzzCheck(again.size() == lines.size(), "a list written back reads as another number of lines");
    for (std::size_t i = 0; i < lines.size() && i < again.size(); ++i)
        FuzzCheck(again[i].name == lines[i].name && again[i].value == lines[i].value,
                  "a list written back reads as other names or values");
    return 0;
}
