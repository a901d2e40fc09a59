/*
 * Runs the question-and-answer side of a console program: it finds and opens the parameter file,
 * asks questions, and ends the program with a message when something fails. SetupDialogue comes
 * first, because it fills the DialogueChannels that decide where questions are written and where
 * answers are read. The ask functions that take channels follow that choice, so they work with a
 * parameter file or by hand. Those that take an indent prompt and read the keyboard directly. Read
 * failures pass through FailAnswer to ErrorStop, which RunUnlessStopped can turn into a false
 * result for one step.
 */
#include "fileio_WIN/Dialogue.h"

#include "fileio_WIN/Environment.h"
#include "fileio_WIN/ErrorStopHook.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Shared by successive SetupDialogue calls. The extension is held without its dot, and the filter
// has the form label:pattern built from that same extension, so the two must change together.
struct DialogueState {
    std::string parameterFile;
    std::string extension = "par";
    std::string filter = "Parameter Files (*.par):*.par";
};
DialogueState& State()
{
    static DialogueState state;
    return state;
}
}  // namespace

// Gives the length of the first command-line argument, or -1 with text cleared when it cannot be
// had, so a missing argument can be told from an empty one.
int ReadArgument(std::string& text) { return GetArgument(1, text) < 0 ? (text.clear(), -1) : static_cast<int>(text.size()); }

int SetupDialogueLowPriority(DialogueChannels& channels, std::string_view prompt, std::string_view extension)
{
    // The priority drops before any dialogue work; on Linux, threads started later inherit the
    // nice value.
    LowerPriority();
    return SetupDialogue(channels, prompt, extension);
}

// Takes the parameter file name from the first argument, or asks for it if PROMPTPRM is true. With
// a name, answers come from that file and questions go to a scratch unit; without one, the
// channels are reset to their defaults and 0 is returned.
int SetupDialogue(DialogueChannels& channels, std::string_view prompt, std::string_view extension)
{
    Settings().browseFlag = LogicalIsTrue("OPENBROWSE");
    DialogueState& state = State();
    std::string name;
    const int argumentLength = ReadArgument(name);
    const std::string ext(Trimmed(extension));
    // The default is assigned again here because the state outlives a call, and an earlier call
    // may have left another extension in it.
    if (ext.empty()) {
        state.extension = "par";
        state.filter = "Parameter Files (*.par):*.par";
    } else {
        state.extension = ext.substr(0, 10);
        state.filter = ("Parameter Files (*." + state.extension + "):*." + state.extension).substr(0, 100);
    }
    // An empty argument counts as no argument, so it still leads to the PROMPTPRM question.
    // Template expansion applies only to a name given on the command line.
    if (argumentLength >= 1) {
        std::string withDot(1, '.');
        withDot += state.extension;
        ExpandTemplate(name, withDot);
    } else if (LogicalIsTrue("PROMPTPRM")) {
        std::string question(Trimmed(prompt));
        if (question.empty()) question = "Input parameter file (or CR for manual input)";
        std::string directory;
        int directoryLength = 0, baseLength = 0;
        name.clear();
        AskFileName(question, state.filter, directory, name, state.extension, directoryLength, baseLength);
    }
    state.parameterFile = std::string(Trimmed(name));
    // Reached with a blank name when no argument was given and PROMPTPRM is not true, or when the
    // question gave no name. Resetting the whole structure also clears whatever the caller had in
    // it.
    if (state.parameterFile.empty()) {
        channels = DialogueChannels{};
        return 0;
    }
    channels.manual = false;
    channels.answerUnit = FreeUnit();
    std::string withDot(1, '.');
    // At most nine characters follow the dot, so the extension passed to OpenRead is no longer
    // than ten.
    withDot.append(state.extension, 0, 9);
    const int status = OpenRead(channels.answerUnit, state.parameterFile, withDot);
    if (status != 0)
        ErrorStop("Cannot open parameter file " + NameWithExtension(state.parameterFile, withDot));
    WriteFormatted(kScreenUnit, "(1X,A)", "Reading parameters from ", state.parameterFile);
    channels.questionUnit = FreeUnit();
    OpenUnit(channels.questionUnit, "", OpenMode::Scratch);
    return status;
}

// Fills in a template when a second argument names an output file; with fewer arguments name stays
// as it is. A quoted number n stands for argument n + 2, since the first two are the template and
// the output. With the arguments job out 64 map, the line '2' size '1' becomes map size 64, while
// '3' would need a fifth argument and stops the program.
void ExpandTemplate(std::string& name, std::string_view extensionWithDot)
{
    if (ArgumentCount() < 2) return;
    std::string output;
    GetArgument(2, output);
    const std::string templatePath = SystemPath(NameWithExtension(name, extensionWithDot));
    const std::string outputPath = SystemPath(NameWithExtension(output, extensionWithDot));
    const int templateUnit = FreeUnit();
    if (OpenRead(templateUnit, name, extensionWithDot) != 0) ErrorStop("Cannot open template file " + templatePath);
    if (IsProgramInput(outputPath))
        ErrorStop("The expanded parameter file " + outputPath + " would replace its template");
    // The whole expansion is built before the output is written, so a template error
    // leaves no half-written parameter file behind.
    std::vector<std::string> lines;
    std::string line;
    while (ReadLine(templateUnit, line) == 0) {
        // The cut comes before the quotes are matched, so a quote opened at column 250 and closed
        // at column 260 counts as unclosed and stops the program.
        if (line.size() > 256) line.resize(256);
        std::string built;
        std::size_t i = 0;
        while (i < line.size()) {
            const std::size_t open = line.find('\'', i);
            if (open == std::string::npos) {
                built += line.substr(i);
                break;
            }
            built += line.substr(i, open - i);
            const std::size_t close = line.find('\'', open + 1);
            if (close == std::string::npos) ErrorStop("Error reading parameter file");
            const std::string inner = line.substr(open + 1, close - open - 1);
            i = close + 1;
            if (inner.empty() || Stripped(inner).empty()) continue;  // '' (or blanks) is dropped
            short k = 0;
            // A blank or comma inside the quotes is refused, so '1 2' stops the program instead of
            // being taken as 1.
            if (ReadFreeFromString(inner, k) != 0 || Stripped(inner).find_first_of(" ,") != std::string_view::npos)
                ErrorStop("Error reading parameter file");
            const int index = k + 2;
            if (index > ArgumentCount()) ErrorStop("Error reading parameter file");
            std::string value;
            // The number may be zero or negative: '0' gives index 2, the output name, and '-1'
            // gives index 1, the template name. An index below zero inserts nothing.
            if (index >= 0) GetArgument(index, value);
            built += Trimmed(value);
        }
        // Inserted values can lengthen a line, so the 256-character limit is applied again to the
        // result.
        if (built.size() > 256) built.resize(256);
        lines.push_back(std::string(Trimmed(built)));
    }
    CloseUnit(templateUnit);
    const int outputUnit = FreeUnit();
    if (OpenWrite(outputUnit, output, extensionWithDot) != 0) ErrorStop("Cannot write parameter file " + outputPath);
    for (const auto& l : lines) WriteLine(outputUnit, l);
    CloseUnit(outputUnit);
    // The caller goes on with the expanded file instead of the template; SetupDialogue then opens
    // it under this name.
    name = output;
}

// An installed handler gets the message first, and the console path below runs only if there is
// none or it returns. The status is handed to EndProgram.
void ErrorStop(std::string_view message, int status)
{
    // A windowed program ends through its own error stop (message box, no console wait).
    if (const ErrorStopHandler handler = CurrentErrorStopHandler()) handler(message, status);
    LibrarySettings& settings = Settings();
    const std::string text(Trimmed(message));
    WriteFormatted(settings.screenUnit, "(1X,A)", text);
    // When log and screen are the same unit, the message is already there, so it is not written
    // twice. With a separate log there is no wait for ENTER, and the log gets its copy only if it
    // is open.
    if (settings.logUnit == settings.screenUnit) {
        WriteFormatted(settings.screenUnit, "(1X,A)", "Press ENTER to exit");
        FlushUnit(settings.screenUnit);
        std::string ignored;
        ReadLine(kKeyboardUnit, ignored);  // returns at once at the end of input
    } else if (IsUnitOpen(settings.logUnit)) {
        WriteFormatted(settings.logUnit, "(1X,A)", text);
    }
    EndProgram(status);
}

namespace {
// The console error stop without its wait: the session reads on after it.
[[noreturn]] void StopWithoutWait(std::string_view message, int status)
{
    WriteFormatted(Settings().screenUnit, "(1X,A)", std::string(Trimmed(message)));
    EndProgram(status);
}
}  // namespace

// Runs the step and returns false if it ended the program with a nonzero status, be it through
// ErrorStop or ExitIf. An end with status 0 is passed on, so a normal exit still ends the program,
// and so are other exceptions. The previous handler is put back on each of these paths, which lets
// calls nest.
bool RunUnlessStopped(const std::function<void()>& step)
{
    const ErrorStopHandler previous = CurrentErrorStopHandler();
    SetErrorStopHandler(StopWithoutWait);
    try {
        step();
    } catch (const ProgramEnd& end) {
        SetErrorStopHandler(previous);
        if (end.status == 0) throw;
        return false;
    } catch (...) {
        SetErrorStopHandler(previous);
        throw;
    }
    SetErrorStopHandler(previous);
    return true;
}

void WriteRunHeader(std::string_view fileList, int count)
{
    const LibrarySettings& settings = Settings();
    const ProgramIdentity& identity = Identity();
    // A negative count is taken as 0 and a large one is limited to the length of the list, so the
    // cut stays inside fileList.
    const std::string files(fileList.substr(0, count < 0 ? 0 : std::min<std::size_t>(count, fileList.size())));
    auto header = [&](int unit) {
        WriteFormatted(unit, "(1X,3A)");
        WriteFormatted(unit, "(1X,3A)", "=========================");
        WriteFormatted(unit, "(1X,3A)", std::string(Trimmed(identity.programTitle)), " ",
                       std::string(Trimmed(identity.programVersion)));
        WriteFormatted(unit, "(1X,3A)", "=========================");
        WriteFormatted(unit, "(1X,3A)");
        WriteFormatted(unit, "(1X,3A)", "Using files : ", files);
    };
    header(settings.screenUnit);
    // The title block goes to the log only when that is a separate unit; time, host and user are
    // written to the log alone.
    if (settings.logUnit != settings.screenUnit) {
        header(settings.logUnit);
        std::time_t now = std::time(nullptr);
        char date[64];
        std::tm local {};
        ::localtime_r(&now, &local);
        std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", &local);
        // The buffer starts zeroed and gethostname gets one byte less, so the name stays
        // terminated even when it is cut or the call fails.
        char host[256] = "";
        ::gethostname(host, sizeof host - 1);
        std::string user;
        if (const passwd* pw = ::getpwuid(::getuid())) user = pw->pw_name;
        WriteFormatted(settings.logUnit, "(1X,3A)", "Time        : ", std::string(date));
        WriteFormatted(settings.logUnit, "(1X,3A)", "Host        : ", std::string(Trimmed(host)));
        WriteFormatted(settings.logUnit, "(1X,3A)", "User        : ", user);
    }
}

void ExitIf(bool flag)
{
    if (flag) EndProgram(10);
}

void ClearScreen()
{
    // Only a terminal has a screen to clear; redirected output is left alone.
    if (::isatty(::fileno(stdout))) {
        // The first sequence erases the display and the second moves the cursor to the top left.
        // The flush sends them out before later output that bypasses this buffer.
        std::fputs("\033[2J\033[H", stdout);
        std::fflush(stdout);
    }
}

void LowerPriority()
{
    // The lowest scheduling priority for this thread (Linux: per-thread nice value).
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
}

// ---- questions ----

void WriteQuestion(const DialogueChannels& channels, std::string_view question)
{
    // The $ in the format holds back the line end, so a typed answer follows on the same line as
    // the question.
    WriteFormatted(channels.questionUnit, "(1X,A,$)", question);
}

namespace {
// Words the failure by source: the end of input names the keyboard session or the parameter file,
// while other errors add the last read error if there is one.
std::string AnswerFailure(const DialogueChannels& channels, std::string_view question, int status)
{
    const std::string q(Stripped(question));
    if (status == kEndOfFile)
        return channels.manual ? "End of input at the question \"" + q + "\""
                               : "The parameter file ends before the question \"" + q + "\"";
    std::string message = "Cannot read the answer to \"" + q + "\"";
    if (!LastReadError().empty()) message += ": " + LastReadError();
    return message;
}
}  // namespace

void FailAnswer(const DialogueChannels& channels, std::string_view question, int status)
{
    const std::string message = AnswerFailure(channels, question, status);
    // The question left the cursor on its own line, so this ends that line before the error
    // message.
    if (channels.manual) WriteLine(kScreenUnit, "");
    ErrorStop(message);
}

// Lets a caller loop until an answer is good: true means go on, false means the error has been
// shown and the question can be put again. Only manual input gets another try; a failure in a
// parameter file, or the end of input, goes to FailAnswer.
bool AnswerRead(const DialogueChannels& channels, std::string_view question, int status)
{
    if (status == 0) return true;
    if (!channels.manual || status == kEndOfFile) FailAnswer(channels, question, status);
    WriteLine(kScreenUnit, "");
    WriteFormatted(kScreenUnit, "(1X,A)", AnswerFailure(channels, question, status));
    return false;
}

// The line end is removed before the cut, so it does not count towards length. Leading blanks are
// kept but do count.
std::string AskText(const DialogueChannels& channels, std::string_view question, std::size_t length)
{
    WriteQuestion(channels, question);
    std::string answer;
    const int status = ReadLine(channels.answerUnit, answer);
    if (status != 0) FailAnswer(channels, question, status);
    answer.resize(WithoutLineEnd(answer).size());
    if (answer.size() > length) answer.resize(length);
    TrimmedLength(answer);
    return std::string(Trimmed(answer));
}

std::string AskFile(const DialogueChannels& channels, std::string_view question)
{
    WriteQuestion(channels, question);
    std::string answer;
    const int status = ReadLine(channels.answerUnit, answer);
    if (status != 0) FailAnswer(channels, question, status);
    // The comment goes first, so that blanks between the file name and the comment become trailing
    // ones and are stripped too.
    StripComment(answer);
    return std::string(Stripped(WithoutLineEnd(answer)));
}

// Compares without regard to case but returns the letter as typed: with valid YN, the answer y
// returns y, not Y, so callers must handle both. An answer that does not match puts the question
// again and reads the next line.
char AskLetter(const DialogueChannels& channels, std::string_view question, std::string_view valid)
{
    while (true) {
        WriteQuestion(channels, question);
        std::string answer;
        const int status = ReadLine(channels.answerUnit, answer);
        if (status != 0) FailAnswer(channels, question, status);
        // Only the first character counts. An empty line acts as a blank, which is accepted only
        // if valid contains one.
        const char c = answer.empty() ? ' ' : answer[0];
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        for (char v : valid) {
            const char vu = (v >= 'a' && v <= 'z') ? static_cast<char>(v - 'a' + 'A') : v;
            if (vu == upper) return c;
        }
    }
}

// ---- questions with a default shown in the hint ----

namespace {
// The answer line to a question written with WritePrompt, cut to `length` characters and
// without trailing blanks; the end of input ends the program.
std::string ReadPromptAnswer(std::string_view text, std::size_t length)
{
    std::string answer;
    const int status = ReadLine(kKeyboardUnit, answer);
    // This path has no channels of its own, so it passes the same default ones that SetupDialogue
    // hands back when there is no parameter file.
    if (status != 0) FailAnswer(DialogueChannels{}, text, status);
    answer.resize(WithoutLineEnd(answer).size());
    if (answer.size() > length) answer.resize(length);
    answer.resize(static_cast<std::size_t>(TrimmedLength(answer)));
    return answer;
}

// Asks at the keyboard until the answer is blank, which gives the default, or can be read as a T.
// An unreadable answer is reported and the prompt shown again.
template <class T>
T AskValueOrDefault(int indent, std::string_view text, std::string_view hint, T defaultValue)
{
    while (true) {
        WritePrompt(indent, text, hint);
        const std::string answer = ReadPromptAnswer(text, 80);
        if (Stripped(answer).empty()) return defaultValue;
        T value = defaultValue;
        if (ReadFreeFromString(answer, value) == 0) return value;
        WriteFormatted(kScreenUnit, "(1X,A)", "Cannot read the answer \"" + std::string(Stripped(answer)) + "\"" +
                                                  (LastReadError().empty() ? "" : ": " + LastReadError()));
    }
}
}  // namespace

namespace {
// The counterpart of AskValueOrDefault for channels. An unreadable answer ends the program instead
// of asking again, for manual input as well. The expected text goes straight after the closing
// quote of the question, so it must bring its own leading blank, as in " as T or F".
template <class T>
T AskOnChannelsOrDefault(const DialogueChannels& channels, std::string_view text, std::string_view hint,
                         T defaultValue, std::string_view expected)
{
    const std::string question = std::string(Trimmed(text)) + " " + std::string(Trimmed(hint)) + " > ";
    const std::string answer = AskText(channels, question);
    if (Stripped(answer).empty()) return defaultValue;
    T value = defaultValue;
    if (ReadFreeFromString(answer, value) != 0)
        ErrorStop("Cannot read the answer to \"" + std::string(Trimmed(question)) + "\"" + std::string(expected) +
                  ": " + TextForMessage(Trimmed(answer)));
    return value;
}
}  // namespace

int AskIntegerOrDefault(const DialogueChannels& channels, std::string_view text, int defaultValue,
                        std::string_view hint)
{
    return AskOnChannelsOrDefault(channels, text, hint, defaultValue, "");
}

bool AskLogicalOrDefault(const DialogueChannels& channels, std::string_view text, bool defaultValue,
                         std::string_view hint)
{
    return AskOnChannelsOrDefault(channels, text, hint, defaultValue, " as T or F");
}

// Writes the shortest digits that read back as the same float, and marks whole numbers as real: 3
// becomes [3.0], 0.5 stays [0.5], and 1e+10 is left alone because of its exponent. Testing for n
// keeps inf and nan from getting a .0 as well.
std::string RealDefaultHint(float defaultValue)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, defaultValue);
    std::string digits(buffer, result.ptr);
    if (digits.find_first_of(".eEn") == std::string::npos) digits += ".0";
    return "[" + digits + "]";
}

int AskIntegerOrDefault(int indent, std::string_view text, int defaultValue)
{
    return AskValueOrDefault(indent, text, "[" + std::to_string(defaultValue) + "]", defaultValue);
}

float AskRealOrDefault(int indent, std::string_view text, float defaultValue)
{
    return AskValueOrDefault(indent, text, RealDefaultHint(defaultValue), defaultValue);
}

float AskRealOrDefault(int indent, std::string_view text, float defaultValue, std::string_view hint)
{
    return AskValueOrDefault(indent, text, hint, defaultValue);
}

bool AskLogicalOrDefault(int indent, std::string_view text, bool defaultValue, std::string_view hint)
{
    // An empty hint is replaced by one that brackets the default, such as [t]/f for true; a given
    // hint is shown unchanged, so it must agree with defaultValue.
    const std::string shown = hint.empty() ? std::string(defaultValue ? "[t]/f" : "t/[f]") : std::string(hint);
    return AskValueOrDefault(indent, text, shown, defaultValue);
}

// Only the single opposite letter, in either case, changes the result. With a default of yes, n
// gives false, while a blank, y or a longer word such as no gives true.
bool AskYesNoOrDefault(int indent, std::string_view text, bool defaultYes)
{
    WritePrompt(indent, text, defaultYes ? "[y]/n" : "y/[n]");
    std::string answer = ReadPromptAnswer(text, 7);
    UpperCase(answer);
    const std::string other = defaultYes ? "N" : "Y";
    return Stripped(answer) == other ? !defaultYes : defaultYes;
}

// A blank answer returns the default, so a nonempty default cannot be replaced by blank text here.
// The length limit applies to the typed answer, not to the default.
std::string AskTextOrDefault(int indent, std::string_view text, std::string_view defaultValue, std::size_t length)
{
    const std::string value(Trimmed(defaultValue));
    WritePrompt(indent, text, value.empty() ? std::string() : "[" + value + "]");
    const std::string answer = ReadPromptAnswer(text, length);
    return Stripped(answer).empty() ? value : answer;
}

// The extension appears only in the hint, as in [.par], and is not added to the result. A blank
// answer returns an empty string, and input is cut to 40 characters before the blanks around it
// are removed.
std::string AskFileNameOrBlank(int indent, std::string_view text, std::string_view extension)
{
    const std::string_view ext = Stripped(extension);
    WritePrompt(indent, text, ext.empty() ? std::string() : "[." + std::string(ext) + "]");
    return std::string(Stripped(ReadPromptAnswer(text, 40)));
}
