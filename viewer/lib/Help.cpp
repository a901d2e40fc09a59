/*
 * Shows the command summary page by page and then the table of predefined colours, and reads the
 * key that decides whether to go on. ShowHelp filters one command list by section, so a command's
 * help text appears on the page of its section. ReadKeystroke also serves input that comes as
 * lines instead of single keys.
 */
#include "viewer/Help.h"

#include "fileio_WIN/Format.h"
#include "fileio_WIN/Units.h"
#include "fileio_WIN/Windowed.h"

#include <initializer_list>
#include <string_view>

#include <termios.h>
#include <unistd.h>

namespace {
constexpr std::string_view kFrame = "*********************************************************";
constexpr std::string_view kPrompt = "Press Q to quit help or any other key to continue";

void Lines(std::initializer_list<std::string_view> lines)
{
    for (std::string_view line : lines) SceneMessage(line);
}

// True when the user asked to leave.
bool Quit()
{
    SceneMessage(kPrompt);
    const char key = ReadKeystroke();
    return key == 'q' || key == 'Q';
}
}  // namespace

// Returns one key without waiting for Enter on a terminal, and otherwise the first character of a
// line. End of input and read errors count as 'Q', so a help page cannot wait forever on a closed
// input. If the terminal settings cannot be read, the line method is used.
char ReadKeystroke()
{
    FlushUnit(kScreenUnit);
    // A real terminal gives single keys; a file or pipe gives lines.
    if (UnitPath(kKeyboardUnit).empty() && ::isatty(STDIN_FILENO)) {
        termios saved{};
        if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios raw = saved;
            // Without ICANON bytes arrive before Enter, and without ECHO the key is not shown.
            raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            // One byte at least and no timeout: the read blocks until a key comes.
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
            char key = 'Q';
            const ssize_t got = ::read(STDIN_FILENO, &key, 1);
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            // With ICANON off, Ctrl-D arrives as byte 4 instead of ending the input. The saved
            // settings are already back before either return.
            if (got != 1 || key == 4) return 'Q';
            return key;
        }
    }
    std::string line;
    if (ReadLine(kKeyboardUnit, line) != 0) return 'Q';
    // A bare Enter becomes a blank, which Quit takes as going on.
    return line.empty() ? ' ' : line[0];
}

void ShowHelp(const Scene& scene, std::span<const Command> commands)
{
    // The sections of the summary; the histogram commands share the third page with the
    // curve commands.
    struct Section {
        HelpSection section;
        std::string_view title;
        // True where the closing frame and the prompt follow; otherwise the next section goes on
        // the same page.
        bool endsPage;
    };
    static constexpr Section kSections[] = {{HelpSection::General, "General commands", true},
                                            {HelpSection::Configuration, "Configuration commands", true},
                                            {HelpSection::Histogram, "Histogram commands", false},
                                            {HelpSection::Curves, "KZQ commands", true}};
    windowed::FocusUnit(0);
    // Commands appear in the order of the caller's list within their section. Leaving at a prompt
    // also skips the colour table.
    for (const Section& section : kSections) {
        Lines({"", section.title, kFrame});
        for (const Command& command : commands)
            if (command.section == section.section) SceneMessage(command.help);
        if (!section.endsPage) continue;
        SceneMessage(kFrame);
        if (Quit()) return;
    }
    SceneMessage("");
    Lines({"Pre-defined colours", kFrame, "Index       Red     Green      Blue"});
    // The printed index counts from 0, as the table itself does.
    for (int i = 0; i < kColourTableSize; ++i) {
        const Vector3& c = scene.colourTable[static_cast<std::size_t>(i)];
        WriteFormatted(kScreenUnit, "(1X,I3,3F10.4)", i, c[0], c[1], c[2]);
    }
    SceneMessage(kFrame);
}
