/*
 * Reads a stream byte by byte into lines of bounded length, so an endless line cannot fill memory;
 * ReadInputLine also reports an overlong one to the stop function, if set.
 */
#include "platform/InputLine.h"

namespace {
OverlongInputStop& Stop()
{
    static OverlongInputStop stop = nullptr;
    return stop;
}
}  // namespace

std::string OverlongLineMessage(const std::string& inputName, long long lineNumber)
{
    const std::string bound = std::to_string(kLongestLine);
    if (lineNumber <= 0) return "A line of " + inputName + " is longer than " + bound + " characters";
    return "Line " + std::to_string(lineNumber) + " of " + inputName + " is longer than " + bound + " characters";
}

InputLine ReadBoundedLine(std::FILE* in, std::string& line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        // One byte beyond the limit is allowed for a carriage return. The rest of an overlong line
        // stays unread.
        if (line.size() == kLongestLine + 1) {
            // Checked before the carriage returns go: a line end written "\r\n" still fits.
            line.clear();
            line.shrink_to_fit();
            return InputLine::Overlong;
        }
        line.push_back(static_cast<char>(c));
    }
    // A last line without a newline still counts as read, and so does an empty line.
    if (!any) return InputLine::End;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kLongestLine) {
        line.clear();
        line.shrink_to_fit();
        return InputLine::Overlong;
    }
    return InputLine::Read;
}

void SetOverlongInputStop(OverlongInputStop stop) { Stop() = stop; }

bool ReadInputLine(std::FILE* in, std::string& line)
{
    const InputLine read = ReadBoundedLine(in, line);
    // If the stop function returns, the caller gets false, just as at the end of input.
    if (read == InputLine::Overlong && Stop()) Stop()(OverlongLineMessage("standard input", 0));
    return read == InputLine::Read;
}
