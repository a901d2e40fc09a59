// The launcher's command files on any bytes, line by line: a line runs, is skipped or ends
// the file; a command to run is not empty, holds no comment and no trailing blank; the file
// tried for a name of the file is never empty and lies in the directory for a relative name.
#include "launcher/CommandFiles.h"
#include "tests/fuzz/FuzzSupport.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t position = 0;
    while (position <= bytes.size()) {
        std::size_t end = bytes.find('\n', position);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(position, end - position);
        position = end + 1;

        const launcher::CommandFileLine step = launcher::ClassifyCommandFileLine(line);
        if (step.kind == launcher::CommandFileLine::Run) {
            FuzzCheck(!step.command.empty(), "an empty command is run");
            FuzzCheck(step.command.find('!') == std::string::npos, "a command keeps its comment");
            FuzzCheck(step.command.back() != ' ', "a command keeps a trailing blank");
        } else {
            FuzzCheck(step.command.empty(), "a line that does not run carries a command");
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::string file = launcher::CommandFileCandidate(line, "/work/dir", attempt);
            FuzzCheck(!file.empty(), "an empty command-file name");
            const std::size_t first = line.find_first_not_of(" \t");
            if (first != std::string_view::npos && line[first] != '/')
                FuzzCheck(file.starts_with("/work/dir/"), "a relative name outside the directory");
        }
    }
    return 0;
}
