/*
 * Keeps one window run time for the process and implements its console form, where message boxes,
 * questions and file dialogs become lines of text on a pair of streams. Callers reach it through
 * CurrentWindowRunTime, which creates the console form on demand unless SetWindowRunTime has
 * installed another. The base class supplies fallbacks on the standard streams.
 */
#include "platform/WindowRunTime.h"

#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace {
std::unique_ptr<WindowRunTime>& Current()
{
    // Built at the first call, so it is ready even for static initialisers in other files.
    static std::unique_ptr<WindowRunTime> runTime;
    return runTime;
}

// The text window holds the keyboard and screen units and the default unit 0.
bool HasTextWindow(int unit) { return unit == 0 || unit == 5 || unit == 6; }
constexpr int kScreenUnit = 6;
}  // namespace

WindowPlacement FramePlacement(ScreenSize screen)
{
    // An unknown screen size gets a fixed placement instead of an empty frame.
    if (screen.width <= 0 || screen.height <= 0) return {10, 10, 600, 450};
    // Rounds to the nearest pixel: 1920 by 1080 gives position 38, 22 and size 1728 by 972.
    auto scaled = [](int size, double fraction) { return static_cast<int>(std::lround(size * fraction)); };
    return {scaled(screen.width, 0.02), scaled(screen.height, 0.02), scaled(screen.width, 0.9),
            scaled(screen.height, 0.9)};
}

WindowRunTime& CurrentWindowRunTime()
{
    auto& current = Current();
    if (!current) current = std::make_unique<ConsoleWindowRunTime>();
    return *current;
}

// Ownership of the old run time passes to the caller, so references to it last only as long as the
// returned pointer is kept. The result is null if none existed yet; installing null makes the next
// CurrentWindowRunTime call create a console one.
std::unique_ptr<WindowRunTime> SetWindowRunTime(std::unique_ptr<WindowRunTime> runTime)
{
    auto previous = std::move(Current());
    Current() = std::move(runTime);
    return previous;
}

bool InBatchRun()
{
    const char* value = std::getenv("HVZPBATCH");
    if (!value || !*value) return false;
    std::string text(value);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // The comparison is exact after trailing blanks are cut: "FALSE  " means no batch run, while
    // "false" or a value of blanks alone means one.
    return text != "FALSE";
}

ConsoleWindowRunTime::ConsoleWindowRunTime() : ConsoleWindowRunTime(stdin, stdout, ::isatty(0) != 0) {}

ConsoleWindowRunTime::ConsoleWindowRunTime(std::FILE* in, std::FILE* out, bool inputIsTerminal)
    : in_(in), out_(out), inputIsTerminal_(inputIsTerminal), focusUnit_(kScreenUnit)
{
}

bool ConsoleWindowRunTime::ConfigureTextWindow(const TextWindowSettings& settings)
{
    textWindow_ = settings;
    return true;
}

int ConsoleWindowRunTime::FocusUnit(int unit)
{
    // Refusing other units leaves the previous focus in place.
    if (!HasTextWindow(unit)) return -1;
    focusUnit_ = unit;
    return 0;
}

int ConsoleWindowRunTime::InquireFocusUnit(int& unit) const
{
    unit = focusUnit_;
    return 0;
}

namespace {
// A message box on the console: " [caption] text".
std::string MessageBoxLine(std::string_view text, std::string_view caption)
{
    std::string line = " [";
    line += caption;
    line += "]";
    if (!text.empty()) {
        line += ' ';
        line += text;
    }
    return line;
}
}  // namespace

void ConsoleWindowRunTime::ShowMessageBox(std::string_view text, std::string_view caption)
{
    const std::string line = MessageBoxLine(text, caption) + '\n';
    std::fputs(line.c_str(), out_);
    // Waiting needs someone at the keyboard, so redirected input and batch runs go straight on.
    if (inputIsTerminal_ && !InBatchRun()) {
        std::fputs(" Press ENTER to close > ", out_);
        // The prompt has no newline, so it is flushed before the read blocks.
        std::fflush(out_);
        int c;
        while ((c = std::fgetc(in_)) != EOF && c != '\n') {
        }
    }
    std::fflush(out_);
}

FileDialogResult ConsoleWindowRunTime::ShowOpenFileDialog(const FileDialogRequest& request)
{
    return AskFileInConsole(request, in_, out_);
}

namespace {
std::mutex& StandardOutputMutex()
{
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void WindowRunTime::WriteText(std::string_view text)
{
    // Held through write and flush, so texts from different threads do not mix.
    std::lock_guard lock(StandardOutputMutex());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

bool WindowRunTime::ReadTextLine(std::string& line) { return ReadInputLine(stdin, line); }

MessageAnswer WindowRunTime::AskMessageBox(std::string_view text, std::string_view caption, MessageButtons buttons,
                                           MessageIcon)
{
    ShowMessageBox(text, caption);
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    // With nobody to ask, the fallback gives the declining answer.
    return buttons == MessageButtons::OkCancel ? MessageAnswer::Cancel : MessageAnswer::No;
}

void ConsoleWindowRunTime::WriteText(std::string_view text)
{
    std::lock_guard lock(outputMutex_);
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

bool ConsoleWindowRunTime::ReadTextLine(std::string& line) { return ReadInputLine(in_, line); }

MessageAnswer ConsoleWindowRunTime::AskMessageBox(std::string_view text, std::string_view caption,
                                                  MessageButtons buttons, MessageIcon)
{
    std::string line = MessageBoxLine(text, caption) + '\n';
    if (buttons == MessageButtons::Ok) {
        WriteText(line);
        return MessageAnswer::Ok;
    }
    const bool okCancel = buttons == MessageButtons::OkCancel;
    line += okCancel ? " OK or Cancel > " : " Yes or No > ";
    WriteText(line);
    std::string answer;
    const bool read = ReadTextLine(answer);
    const auto first = answer.find_first_not_of(' ');
    // End of input or a blank line leaves a space, which counts as Cancel or No; "  yes" gives 'y'
    // and is accepted.
    const char letter = read && first != std::string::npos ? answer[first] : ' ';
    const bool accepted = okCancel ? (letter == 'o' || letter == 'O') : (letter == 'y' || letter == 'Y');
    if (okCancel) return accepted ? MessageAnswer::Ok : MessageAnswer::Cancel;
    return accepted ? MessageAnswer::Yes : MessageAnswer::No;
}
