// The log digest on any lines: every table line is a blank and at most the longest joined
// text, and a digest that stops for width has emitted nothing of the block it stopped in.
#include "UsefulData/LogSummaries.h"
#include "tests/fuzz/FuzzSupport.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t position = 0;
    const auto next = [&](std::string& line) {
        if (position >= bytes.size()) return false;
        std::size_t end = bytes.find('\n', position);
        if (end == std::string_view::npos) end = bytes.size();
        line.assign(bytes.substr(position, end - position));
        position = end + 1;
        return true;
    };
    DigestLog(next, [](const std::string& line) {
        FuzzCheck(!line.empty() && line[0] == ' ', "a table line does not begin with a blank");
        FuzzCheck(line.size() <= kMaxJoinedWidth + 1, "a table line is wider than the limit");
    });
    return 0;
}
