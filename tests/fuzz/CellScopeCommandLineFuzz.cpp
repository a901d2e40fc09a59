// CellScope's command-file lines on any bytes: the words of a line lie inside it and are no
// more than asked for, a command word matches the table or not, and the parameters of a
// line are substituted from a calling line without a fault.
#include "tests/fuzz/FuzzSupport.h"
#include "viewer/CellScope.h"

#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    // The first byte: how many words the split may record.
    const int maximum = 1 + data[0] % (kMaxWords + 2);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    // The calling line is the first line, the command-file line the rest.
    const std::size_t split = bytes.find('\n');
    const std::string_view calling = bytes.substr(0, split == std::string_view::npos ? bytes.size() : split);
    const std::string_view line = split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);

    std::vector<std::string> callingWords;
    for (const std::string_view text : {calling, line}) {
        const SplitResult result = SplitWords(text, ",", maximum);
        FuzzCheck(result.words.size() <= static_cast<std::size_t>(maximum), "more words than the maximum");
        for (const WordSpan& word : result.words) {
            FuzzCheck(word.first >= 1 && word.last >= word.first - 1, "a word of negative length");
            FuzzCheck(word.last <= static_cast<int>(text.size()), "a word past the end of the line");
            std::string typed = WordText(text, word);
            FuzzCheck(typed.size() == static_cast<std::size_t>(word.last - word.first + 1), "a word of another length");
            if (text.data() == calling.data()) callingWords.push_back(typed);
            std::string upper = typed;
            ToUpper(upper);
            const CommandMatch match = MatchCommand(upper, CommandLoop::Commands());
            FuzzCheck(match.count >= 0 && match.count <= static_cast<int>(CommandLoop::Commands().size()),
                      "a match count out of range");
            FuzzCheck(match.count != 1 || (match.command && upper == match.command->name), "a match without its row");
        }
    }
    // A substitution either fails or gives a line; the calling words need not be tidy.
    std::string result;
    SubstituteParameters(line, callingWords, result);
    return 0;
}
