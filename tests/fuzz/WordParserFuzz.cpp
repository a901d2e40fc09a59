// The word parser on any line: taking words off must end, every call must leave the line at
// its length, and a word taken as a number must be a finite number.
#include "config/WordParser.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 400) return 0;
    std::string line(reinterpret_cast<const char*>(data), size);
    const std::size_t length = line.size();
    std::string word(20, ' ');
    int calls = 0, kind = kTokenText;
    RunReader([&] {
        while (kind != kTokenNone) {
            int integerValue = 0;
            float realValue = 0;
            ReadToken(line, integerValue, realValue, FixedField{word, 20}, kind);
            FuzzCheck(line.size() == length, "the line changed its length");
            FuzzCheck(word.size() == 20, "the word is not at its field's length");
            if (kind == kTokenNumber) FuzzCheck(std::isfinite(realValue), "a word taken as a number is not finite");
            FuzzCheck(++calls <= 130, "words are taken off the line without end");
        }
    });
    return 0;
}
