/*
 * Condenses a log into one joined line for each coding block and one for each summary that follows
 * it. DigestLog pulls lines through next, runs them through a four-state machine and passes
 * results to emit. The number of lines counted in a coding block tells how many lines each later
 * summary has, until a new coding block replaces it. A false result means that a joined line grew
 * too long.
 */
#include "UsefulData/LogSummaries.h"

#include <string_view>

namespace {

// The keyword in columns 2 onwards (a line starting it in column 1 is no keyword line).
bool Keyword(const std::string& line, std::string_view word)
{
    return line.size() > word.size() && line.compare(1, word.size(), word) == 0;
}

// Trailing blanks are dropped and leading ones kept, so these alone separate the joined pieces.
// When the limit would be passed, joined stays as it was.
bool Append(std::string& joined, const std::string& line)
{
    const std::size_t end = line.find_last_not_of(' ');
    const std::size_t length = end == std::string::npos ? 0 : end + 1;
    if (joined.size() + length > kMaxJoinedWidth) return false;
    joined.append(line, 0, length);
    return true;
}

}  // namespace

bool DigestLog(const std::function<bool(std::string&)>& next, const std::function<void(const std::string&)>& emit)
{
    enum class State { Seeking, Coding, Between, Summary } state = State::Seeking;
    int codingLines = 0, summaryLines = 0;
    std::string joined, line;
    const auto startCoding = [&] {
        state = State::Coding;
        codingLines = 0;
        joined.clear();
    };
    while (next(line)) {
        switch (state) {
        case State::Seeking:
            if (Keyword(line, "Coding of summaries")) startCoding();
            break;
        case State::Coding:
            if (Keyword(line, "Coding end")) {
                emit(" " + joined);
                state = State::Between;
            } else {
                ++codingLines;
                if (!Append(joined, line)) return false;
            }
            break;
        case State::Between:
            if (Keyword(line, "Coding of summaries")) {
                startCoding();
            } else if (Keyword(line, "Summary")) {
                joined.clear();
                summaryLines = 0;
                state = State::Summary;
                // With no coding lines the count in the Summary state, which starts at 1, could
                // never match 0, so the empty summary is finished here.
                if (codingLines == 0) {
                    emit(" ");
                    state = State::Between;
                }
            }
            break;
        case State::Summary:
            // A new coding block drops a summary that is still short of lines; its part is not
            // emitted.
            if (Keyword(line, "Coding of summaries")) {
                startCoding();
                break;
            }
            if (!Append(joined, line)) return false;
            if (++summaryLines == codingLines) {
                emit(" " + joined);
                state = State::Between;
            }
            break;
        }
    }
    // The end of input is no failure, even inside a block; what was joined up to then is not
    // emitted.
    return true;
}
