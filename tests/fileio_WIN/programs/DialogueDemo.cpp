// A small program that asks one question of each kind through the library's dialogue, so
// that the dialogue modes can be seen, and tested, as a user meets them.
#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"

static void RunDialogueDemo()
{
    DialogueChannels dialogue;
    SetupDialogue(dialogue);
    int count = 0;
    float spacing = 0, rmax = 0;
    bool smooth = false;
    Ask(dialogue, "No. of configurations > ", count);
    Ask(dialogue, "r spacing, rmax > ", spacing, rmax);
    Ask(dialogue, "Smooth (T/F) > ", smooth);
    const std::string title = AskText(dialogue, "Title > ");
    const std::string file = AskFile(dialogue, "Output file [.grs] > ");
    const char choice = AskLetter(dialogue, "Choose A, B or C > ", "ABC");
    WriteFormatted(kScreenUnit, "(/,1X,A,I5)", "Configurations:", count);
    WriteFormatted(kScreenUnit, "(1X,A,2F10.4)", "r spacing, rmax:", spacing, rmax);
    WriteFormatted(kScreenUnit, "(1X,A,L2)", "Smooth:", smooth);
    WriteFormatted(kScreenUnit, "(1X,2A)", "Title: ", title);
    WriteFormatted(kScreenUnit, "(1X,2A)", "Output file: ", NameWithExtension(file, ".grs"));
    WriteFormatted(kScreenUnit, "(1X,2A)", "Choice: ", std::string(1, choice));
}

int main(int argc, char** argv) { return RunProgram(argc, argv, RunDialogueDemo); }
