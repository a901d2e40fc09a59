// The dialogue from a parameter file, or from a template expanded with values from the
// command line, on any bytes. The first byte chooses: even, the rest is the parameter file;
// odd, the rest is a first line of command-line values and then the template. One question
// of each kind is asked; the answers taken are written back as a parameter file, which must
// give the same answers.
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {
struct Answers {
    int count = 0;
    float spacing = 0, rmax = 0;
    bool smooth = false;
    std::string title, file;
    char letter = ' ';
    // A carriage return before a line end is dropped on reading (files written on Windows read
    // the same), so a text answer ending in one comes back without it.
    static std::string_view WithoutReturns(std::string_view text)
    {
        while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        return text;
    }
    bool operator==(const Answers& o) const
    {
        return count == o.count && SameReal(spacing, o.spacing) && SameReal(rmax, o.rmax) && smooth == o.smooth &&
               WithoutReturns(title) == WithoutReturns(o.title) && WithoutReturns(file) == WithoutReturns(o.file) &&
               letter == o.letter;
    }
};

void Converse(Answers& a)
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    Ask(dialogue, "No. of configurations > ", a.count);
    Ask(dialogue, "r spacing, rmax > ", a.spacing, a.rmax);
    Ask(dialogue, "Smooth (T/F) > ", a.smooth);
    a.title = AskText(dialogue, "Title > ");
    a.file = AskFile(dialogue, "Output file [.grs] > ");
    a.letter = AskLetter(dialogue, "Choose A, B or C > ", "ABC");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::remove(FuzzPath("answers.par").c_str());
    std::vector<std::string> arguments{"DialogueFuzz"};
    if (data[0] % 2 == 0) {
        arguments.push_back(WriteFuzzFile("answers.par", text));
    } else {
        const std::size_t end = text.find('\n');
        const std::string values = text.substr(0, end);
        arguments.push_back(WriteFuzzFile("template.par", end == std::string::npos ? "" : text.substr(end + 1)));
        arguments.push_back(FuzzPath("answers"));
        std::istringstream words(values);
        for (std::string word; arguments.size() < 10 && words >> word;) arguments.push_back(word);
    }
    SetCommandLine(arguments);
    Answers first;
    if (!RunReader([&] { Converse(first); })) return 0;

    std::remove(FuzzPath("written.par").c_str());
    RunReader([&] {
        const int unit = FreeUnit();
        FuzzCheck(OpenWrite(unit, FuzzPath("written.par"), "") == 0, "the answers cannot be written");
        WriteFree(unit, first.count);
        WriteFree(unit, first.spacing, first.rmax);
        WriteFree(unit, first.smooth);
        WriteLine(unit, first.title);
        WriteLine(unit, first.file);
        WriteLine(unit, std::string(1, first.letter));
        FuzzCheck(CloseUnit(unit), "the answers cannot be stored");
    });
    SetCommandLine({"DialogueFuzz", CopyFuzzFile("written.par", "reread.par")});
    Answers second;
    FuzzCheck(RunReader([&] { Converse(second); }), "the answers taken, written back, were refused");
    FuzzCheck(second == first, "the answers changed on the way through a parameter file");
    return 0;
}
