#include "config/WordParser.h"

#include "fileio_WIN/Text.h"

#include <limits>

namespace {
constexpr std::size_t kWorkLength = 127;
}

void ReadToken(std::string& line, int& integerValue, float& realValue, FixedField word, int& kind)
{
    const std::string work = FixedText(LeftAdjusted(line), kWorkLength);
    const std::size_t blank = work.find(' ');
    const std::size_t n = blank == std::string::npos ? kWorkLength : blank;
    if (n == 0) {
        kind = kTokenNone;
        return;
    }
    const std::string_view text = std::string_view(work).substr(0, n);
    line = FixedText(std::string_view(work).substr(n), line.size());
    word.text = FixedText(text, word.length);

    if (text[0] == 'i' || text[0] == 'I' || text == "d" || text == "D" || text == "E" || text == "e") {
        kind = kTokenText;
        return;
    }
    // The word read as one fixed field (In, then Fn.0): the runtime's number readers
    // without their blank removal, so a TAB inside a word makes it a text.
    long long integer = 0;
    if (ParseInteger(text, integer) && integer >= std::numeric_limits<int>::min() &&
        integer <= std::numeric_limits<int>::max()) {
        integerValue = static_cast<int>(integer);
        realValue = static_cast<float>(integerValue);
        kind = kTokenNumber;
        return;
    }
    float real = 0;
    if (ParseReal(text, real)) {
        realValue = real;
        kind = kTokenNumber;
        return;
    }
    kind = kTokenText;
}
