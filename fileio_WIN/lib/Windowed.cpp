/*
 * Start-up, file choice and shut-down for programs that run in a text window, driven by a build
 * choice that decides which variant of each step is taken. The choice and the shared library
 * settings are set first, and the window steps, the file dialogs and the error stop all read them
 * afterwards. A data file name comes from argument 1 or, failing that, from a dialog that starts
 * at the choice remembered in a settings file beside the program or in the launch directory.
 * Set-up dialogue builds on that name to open a parameter file as the source of answers. Errors
 * and normal ends leave through one routine, which logs, shows a message box unless the run is a
 * batch one, closes the window and ends the program.
 */
#include "fileio_WIN/Windowed.h"

#include "fileio_WIN/Environment.h"
#include "fileio_WIN/ErrorStopHook.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "platform/DeviceName.h"
#include "platform/WindowRunTime.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <glob.h>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace windowed {

namespace {
// Held inside the function so that it is initialised on first use, whichever caller comes first.
// The reference lets SelectBuild write to the same object that SelectedBuild reads.
Build& ChosenBuild()
{
    static Build build = Build::Standard;
    return build;
}

constexpr Colour kWhite{255, 255, 255};
constexpr Colour kBlack{0, 0, 0};
constexpr int kTextWindowMode = 128;
constexpr const char* kLogicalNameList = "KZQ_logicals.ini";

// Lengths count bytes. Text shorter than the limit comes back whole, since substr stops at the
// end.
std::string Cut(std::string_view text, std::size_t length) { return std::string(text.substr(0, length)); }

// Built afresh from Identity() at each call, so a program title set later is picked up by window
// titles, the settings file name and the normal-end test alike.
std::string Title() { return std::string(Trimmed(Identity().programTitle)); }

// ErrorStop is overloaded; this gives the handler one function with a fixed signature whose
// address can be taken.
void LibraryErrorStop(std::string_view message, int status) { ErrorStop(message, status); }

// A refused configuration is applied once more; the second answer is not examined.
void ConfigureTextWindow(const TextWindowSettings& settings)
{
    WindowRunTime& runTime = CurrentWindowRunTime();
    if (!runTime.ConfigureTextWindow(settings)) runTime.ConfigureTextWindow(settings);
}

std::string CurrentDirectory()
{
    // A failure, including a path too long for the buffer, gives an empty string.
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Both kinds of slash count as separators, whichever comes last. "/data/run.dat" gives "/data/"
// with the separator and "/data" without it; a text with no separator gives an empty result, which
// callers read as "no directory".
std::string UpToLastSeparator(std::string_view text, bool includingIt)
{
    const auto separator = text.find_last_of("/\\");
    if (separator == std::string_view::npos) return {};
    return std::string(text.substr(0, includingIt ? separator + 1 : separator));
}

bool IsExistingFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts, while directories and
    // devices do not.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The directory of the program, with its separator. On Linux argument 0 holds no directory
// when the program was found on the PATH; the system then knows where it lives.
std::string ProgramDirectory()
{
    std::string program;
    GetArgument(0, program);
    std::string directory = UpToLastSeparator(program, true);
    if (!directory.empty()) return directory;
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    // readlink adds no closing zero, so the view is bounded by the returned count.
    return UpToLastSeparator(std::string_view(buffer, static_cast<std::size_t>(n)), true);
}

std::string AbsolutePath(const std::string& path)
{
    // An empty path stays empty instead of turning into the current directory. Parts such as ".."
    // are kept as they are.
    if (path.empty() || path[0] == '/') return path;
    return CurrentDirectory() + "/" + path;
}

// Reads the logical-name list: NAME=value lines, "!" comments, "EOF" ends it.
void ReadLogicalNameList(const std::string& path)
{
    constexpr int kListUnit = 3;
    // A list that cannot be opened is passed over silently; the names it would have set keep their
    // present values.
    if (OpenRead(kListUnit, path, ".ini") != 0) return;
    std::string line;
    while (ReadLine(kListUnit, line) == 0) {
        // The cut comes before the line is searched, so an equals sign beyond byte 260 is not seen
        // and the line is skipped.
        if (line.size() > 260) line.resize(260);
        const std::string_view adjusted = LeftAdjusted(line);
        if (adjusted.substr(0, 3) == "EOF") break;
        if (!adjusted.empty() && adjusted[0] == '!') continue;
        // Only the first equals sign divides the line: "A=b=c" sets A to "b=c". Blanks around the
        // name are stripped, but the value is handed over just as it stands.
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string_view name = Stripped(std::string_view(line).substr(0, equals));
        // Checked before SetLogical, so a refused name is reported and the rest of the list is
        // still read.
        if (ChangesHowProgramsAreLoaded(name)) {
            WriteFormatted(kScreenUnit, "(1X,A)",
                           std::string(kLogicalNameList) + ": " + UpperCased(name) +
                               " is not set, since it would change how programs are found or loaded");
            continue;
        }
        bool done = false;
        SetLogical(name, std::string_view(line).substr(equals + 1), done);
        if (!done) {
            CloseUnit(kListUnit);
            ErrorStop("Sorry, can't evaluate " + line);
        }
    }
    CloseUnit(kListUnit);
}

// The first line of the settings file: the file chosen at the last run. Empty when there is
// no settings file, or an empty one.
std::string LastChoice(const std::string& settingsFile)
{
    const std::string path = ResolveExistingPath(SystemPath(settingsFile));
    if (path.empty() || !IsExistingFile(path)) return {};
    // Read and replaced outside the unit table: the table guards a program's inputs against
    // being overwritten, and replacing this one is the point.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in) ErrorStop("Error reading initialisation file");
    if (!std::getline(in, line)) {
        // An empty file also makes getline fail, but without the bad state; only a real read error
        // stops the program.
        if (in.bad()) ErrorStop("Error reading initialisation file");
        return {};
    }
    // Opened in binary, so a line ended by CR LF still carries its CR here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 260) line.resize(260);
    return std::string(Trimmed(line));
}

// Replaces the settings file in one step, so an interrupted run leaves the old one whole.
// A settings file that cannot be written costs only the next run's starting point.
void RememberChoice(const std::string& settingsFile, const std::string& chosen)
{
    const std::string path = SystemPath(settingsFile);
    // Kept in the same directory as the settings file, because rename can replace a file in one
    // step only within one file system.
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out << chosen << '\n';
        // Closed by hand so that buffered data is written out before the check below; a full disk
        // then shows up while the old settings file is still untouched.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) std::remove(temporary.c_str());
}

void WriteBanner()
{
    const std::string stars(41, '*');
    WriteFormatted(kScreenUnit, "(A)", "");
    WriteFormatted(kScreenUnit, "(2X,A)", stars);
    WriteFormatted(kScreenUnit, "(3X,3A)", Title(), " ", std::string(Trimmed(Identity().programVersion)));
    WriteFormatted(kScreenUnit, "(2X,A)", stars);
    WriteFormatted(kScreenUnit, "(A)", "");
}

// User and system time of the process added together: 2.5 s of user and 1.25 s of system time give
// 3.75. Should getrusage fail, the result is wall-clock time counted from the first such failure,
// so only differences between two calls carry meaning.
double ProcessorSeconds()
{
    rusage usage {};
    if (::getrusage(RUSAGE_SELF, &usage) == 0)
        return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    static const auto start = std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return static_cast<double>(ms.count()) / 1000.0;
}
}  // namespace

// Replaces the library settings as a whole, so anything set in them earlier is lost. It belongs
// before StartProgram, ReadArgument and SetupDialogue, which read the build chosen here.
void SelectBuild(Build build)
{
    ChosenBuild() = build;
    LibrarySettings& settings = Settings();
    settings = LibrarySettings{};
    settings.whiteBackground = true;
    settings.maximiseText = true;
    SetErrorStopHandler(&LibraryErrorStop);
}

Build SelectedBuild() { return ChosenBuild(); }

int RunProgram(int argc, char** argv, void (*body)(), Build build)
{
    SelectBuild(build);
    // The leading :: reaches the global function, which the one of the same name in this namespace
    // would otherwise hide. The build is already selected when the body starts.
    return ::RunProgram(argc, argv, body);
}

void StartProgram()
{
    LibrarySettings& settings = Settings();
    ProgramIdentity& identity = Identity();
    WindowRunTime& runTime = CurrentWindowRunTime();
    const bool older = SelectedBuild() == Build::Older;

    runTime.PlaceFrame(FramePlacement(runTime.Screen()));

    // The Older build leaves browseFlag as SelectBuild set it. For the others only the exact text
    // TRUE turns it on; an undefined name or another value turns it off.
    if (!older) {
        std::string value;
        bool defined = false;
        GetLogical("OPENBROWSE", value, defined, 120);
        settings.browseFlag = defined && Trimmed(value) == "TRUE";
    }

    std::string locdir;
    bool launched = false;
    GetLogical("locdir", locdir, launched);
    std::string directory;  // with its closing separator; empty: the current directory
    if (launched) {
        // Whatever follows the last separator is dropped: "/data/set/" is kept whole, but
        // "/data/set" gives "/data/".
        directory = UpToLastSeparator(Trimmed(locdir), true);
    } else {
        std::string device;
        bool hasDevice = false;
        GetLogical("PGPLOT_DEV", device, hasDevice);
        // A device already defined is kept; the default fills in only when there is none.
        if (!hasDevice) {
            bool done = false;
            SetLogical("PGPLOT_DEV", MapDeviceName(kDefaultWindowDevice), done);
        }
        directory = CurrentDirectory() + "/";
    }
    identity.settingsFile = SystemPath(directory) + Title() + ".ini";

    runTime.TitleFrame(Cut(Title(), 49));
    runTime.FocusUnit(1);
    // The Older build changes just the title of the window's present settings, while the others
    // start from default settings and set the mode too.
    TextWindowSettings text = older ? runTime.TextWindow() : TextWindowSettings{};
    text.title = Cut(Title(), 79);
    if (!older) text.mode = kTextWindowMode;
    ConfigureTextWindow(text);
    if (settings.maximiseText) runTime.MaximiseTextWindow();
    if (settings.whiteBackground) runTime.SetTextColours(kWhite, kBlack);
    else runTime.SetTextColours(kBlack, kWhite);
    runTime.ClearTextWindow();
    WriteBanner();
    FlushUnit(kScreenUnit);
    runTime.ShowTextCursor(true);
}

// The whole message must match, in the same case, once outer blanks are stripped. An empty message
// counts as a normal end.
bool IsNormalEndMessage(std::string_view message)
{
    const std::string_view text = Stripped(message);
    return text.empty() || text == "Program finished" || text == "Normal end" || text == Title() + " normal end" ||
           text == "EXIT " + Title();
}

// Derives the exit status from the wording: "Normal end" ends with 0, "Cannot open parameter file
// x.par" with 1.
void ErrorStop(std::string_view message) { ErrorStop(message, IsNormalEndMessage(message) ? 0 : 1); }

// Does not hand control back to the code that found the error. The log is written and flushed
// first, so the message is on record before the message box can hold up the run.
void ErrorStop(std::string_view message, int status)
{
    LibrarySettings& settings = Settings();
    if (IsUnitOpen(settings.logUnit)) {
        WriteFormatted(settings.logUnit, "(1X,A)", std::string(message));
        FlushUnit(settings.logUnit);
    }
    std::string batch;
    bool defined = false;
    GetLogical("HVZPBATCH", batch, defined, 100);
    // Defining HVZPBATCH with any value marks the run as batch, yet the value FALSE still brings
    // up the box. With the name undefined, batchRun as set earlier decides alone.
    if (defined) settings.batchRun = true;
    WindowRunTime& runTime = CurrentWindowRunTime();
    if (!settings.batchRun || (defined && Trimmed(batch) == "FALSE"))
        runTime.ShowMessageBox(Cut(Trimmed(message), 99), Cut(Title(), 99));
    runTime.CloseWithoutAsking();
    EndProgram(status);
}

// The text is one that IsNormalEndMessage accepts, so the status is 0.
void NormalEnd() { ErrorStop(Title() + " normal end"); }

int FocusUnit(int unit) { return CurrentWindowRunTime().FocusUnit(unit); }

int InquireFocusUnit(int& unit) { return CurrentWindowRunTime().InquireFocusUnit(unit); }

// Gives the modification time of the first regular file that matches, in the sorted order glob
// returns, or 0 when there is none.
long long QueryFileTime(std::string_view name)
{
    // The system's file search knows only * and ?: a '[' in a name is an ordinary character.
    std::string pattern;
    for (char c : SystemPath(Stripped(name))) {
        // A class holding just the bracket matches it literally: "run[1].dat" becomes
        // "run[[]1].dat".
        if (c == '[') pattern += "[[]";
        else pattern += c;
    }
    if (pattern.empty()) return 0;
    auto timeOf = [](const std::string& path) -> long long {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
        // A file dated at or before the start of 1970 is reported as 1, to stay apart from the "no
        // file" value.
        return std::max<long long>(st.st_mtime, 1);  // 0 means "no file"
    };
    glob_t found {};
    long long time = 0;
    // GLOB_NOESCAPE leaves a backslash an ordinary character, and GLOB_PERIOD lets wildcards match
    // names that begin with a dot. Directories among the matches yield 0, so the loop passes on to
    // the next one.
    if (::glob(pattern.c_str(), GLOB_NOESCAPE | GLOB_PERIOD, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc && time == 0; ++i) time = timeOf(found.gl_pathv[i]);
    }
    ::globfree(&found);
    // A plain name gets a second lookup, made from the name itself because the pattern may hold
    // rewritten brackets. A wildcard name without a match stays at 0.
    if (time == 0 && pattern.find_first_of("*?") == std::string::npos) {
        const std::string other = ResolveExistingPath(SystemPath(Stripped(name)));
        if (!other.empty()) time = timeOf(other);
    }
    return time;
}

float LargestReal() { return std::numeric_limits<float>::max(); }

// Only blanks are trimmed, so a closing tab counts: "ab  " gives 2, and an empty or all-blank text
// gives 0.
int TrimmedLength(std::string_view text)
{
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? 0 : static_cast<int>(last) + 1;
}

void ClearScreen(std::string_view title)
{
    WindowRunTime& runTime = CurrentWindowRunTime();
    // Taken from the window's present settings so that nothing but the title changes.
    TextWindowSettings text = runTime.TextWindow();
    text.title = Cut(Trimmed(title), 79);
    runTime.ConfigureTextWindow(text);
    runTime.SetTextColours(kWhite, kBlack);
}

int OpenWriteFixed(int unit, std::string_view name, std::string_view extension, int recordLength)
{
    // Refused before OpenWrite is called, so a bad length leaves the file untouched.
    if (recordLength < 1) return EINVAL;
    return OpenWrite(unit, name, extension);
}

// Guards the logical-name list, whose entries would otherwise reach the programs started later.
// The name is stripped and upper-cased first, so "path" is refused like "PATH".
bool ChangesHowProgramsAreLoaded(std::string_view name)
{
    const std::string upper = UpperCased(Stripped(name));
    static constexpr std::string_view kNames[] = {
        "PATH",       "IFS",         "ENV",         "BASH_ENV",         "CDPATH",       "SHELLOPTS",
        "BASHOPTS",   "PS4",         "PROMPT_COMMAND", "GCONV_PATH",    "GLIBC_TUNABLES", "LOCPATH",
        "NLSPATH",    "HOSTALIASES", "RESOLV_HOST_CONF", "CLASSPATH",   "JAVA_TOOL_OPTIONS",
        "_JAVA_OPTIONS", "JDK_JAVA_OPTIONS", "NODE_OPTIONS", "NODE_PATH", "PERLLIB",   "PERL5LIB",
        "PERL5OPT",   "RUBYLIB",     "RUBYOPT",     "LUA_PATH",         "LUA_CPATH",    "TCLLIBPATH",
    };
    // Matched at the start of the name only, whereas the names above must match in full:
    // "LD_LIBRARY_PATH" and "PYTHONPATH" are refused, "MYPATH" is not.
    static constexpr std::string_view kPrefixes[] = {"LD_", "DYLD_", "BASH_FUNC_", "PYTHON"};
    for (std::string_view n : kNames)
        if (upper == n) return true;
    for (std::string_view p : kPrefixes)
        if (upper.starts_with(p)) return true;
    return false;
}

// Delivers the data file name and its length, and records it in Identity(). Argument 1 wins;
// without it a dialog asks, and choosing nothing ends the program. After a dialog the current
// directory may have changed, so relative paths formed earlier no longer hold.
void ReadArgument(std::string& name, int& length)
{
    const Build build = SelectedBuild();
    const bool older = build == Build::Older;
    LibrarySettings& settings = Settings();
    WindowRunTime& runTime = CurrentWindowRunTime();
    if (build == Build::Gather) LowerPriority();

    if (!older) {
        std::string batch;
        bool defined = false;
        GetLogical("HVZPBATCH", batch, defined);
        if (defined && Trimmed(batch) == "TRUE") runTime.MinimiseFrame();
    }
    runTime.FocusUnit(0);
    TextWindowSettings text = older ? runTime.TextWindow() : TextWindowSettings{};
    text.title = Cut(Title() + " Info", 79);
    if (!older) text.mode = kTextWindowMode;
    ConfigureTextWindow(text);
    runTime.MaximiseTextWindow();
    runTime.SetTextColours(kWhite, kBlack);
    runTime.ClearTextWindow();
    if (!older) settings.browseFlag = true;

    const std::string programDirectory = ProgramDirectory();
    std::string locdir;
    bool launched = false;
    GetLogical("locdir", locdir, launched);
    const std::string directory = launched ? std::string(Trimmed(locdir)) : programDirectory;

    // With locdir defined, neither the list nor the defaults below are applied, and the names keep
    // the values they came with.
    if (!launched) {
        // A list in the current directory takes precedence over the one beside the program; the
        // two are not merged.
        std::string list = ResolveExistingPath(kLogicalNameList);
        if (list.empty() || !IsExistingFile(list))
            list = ResolveExistingPath(SystemPath(programDirectory) + kLogicalNameList);
        if (!list.empty() && IsExistingFile(list)) {
            ReadLogicalNameList(list);
        } else {
            // The defaults apply only when there is no list at all. A list that omits a name does
            // not get that name's default.
            bool done = false;
            if (!older) {
                // A font file in the current directory is preferred to the one beside the program.
                const std::string local = CurrentDirectory() + "/grfont.dat";
                SetLogical("PGPLOT_FONT", IsExistingFile(local) ? local : SystemPath(programDirectory) + "grfont.dat",
                           done);
            }
            SetLogical("PGPLOT_DEV", MapDeviceName(kDefaultWindowDevice), done);
        }
    }

    std::string argument;
    GetArgument(1, argument);
    // A name given as an argument skips the dialog: the settings file is neither read nor updated,
    // and the current directory stays as it is.
    if (!Stripped(argument).empty()) {
        if (!older) ExpandTemplate(argument, ".dat");
        name = std::string(Trimmed(argument));
        length = static_cast<int>(name.size());
        Identity().dataFile = name;
        return;
    }

    const std::string base = UpToLastSeparator(directory, true);
    // Taken as a full path now: the chosen file's directory becomes the current one below.
    const std::string settingsFile = AbsolutePath(SystemPath(base + Title() + ".ini"));
    Identity().settingsFile = settingsFile;
    std::string chosen = LastChoice(settingsFile);
    // The last choice is the starting point in both dialogs (the older one looks only at
    // the directory argument for it).
    std::string dialogDirectory = chosen.empty() ? base : UpToLastSeparator(chosen, true);
    int directoryLength = 0, baseLength = 0;
    if (older)
        BrowseFileName(" ", "Data Files(*.dat),*.dat,All Files(*.*),*.*", dialogDirectory, chosen, directoryLength,
                       baseLength);
    else
        AskFileName(" ", "Data Files(*.dat):*.dat:All Files(*.*):*.*", dialogDirectory, chosen, "dat",
                    directoryLength, baseLength);
    // "Program finished" counts as a normal end, so leaving the dialog without a file exits with
    // status 0.
    if (baseLength < 1) ErrorStop("Program finished");
    const std::string path(Trimmed(chosen));
    // The first directoryLength characters are the directory and the next baseLength the file
    // name. "/data/run7.dat" with 6 and 8 moves to "/data/" and returns "run7.dat", which then
    // opens from the new current directory.
    if (directoryLength > 0) {
        const std::string chosenDirectory = SystemPath(path.substr(0, static_cast<std::size_t>(directoryLength)));
        if (::chdir(chosenDirectory.c_str()) != 0) ErrorStop("Cannot change to the directory " + chosenDirectory);
    }
    // Comes after the directory change, so a choice whose directory cannot be entered is not
    // remembered. The full path is stored, since the bare name would lose its directory by the
    // next run.
    if (!base.empty()) RememberChoice(settingsFile, path);
    name = path.substr(static_cast<std::size_t>(directoryLength), static_cast<std::size_t>(baseLength));
    length = static_cast<int>(name.size());
    Identity().dataFile = name;
}

// Decides where answers come from. With no file name the channels keep their defaults and 0 is
// returned; otherwise the answer file is opened on a free unit. A failed open ends the program, so
// a return through that path carries status 0.
int SetupDialogue(DialogueChannels& channels, std::string_view prompt, std::string_view extension)
{
    LibrarySettings& settings = Settings();
    const bool older = SelectedBuild() == Build::Older;
    std::string name;
    int length = 0;
    if (older) {
        ReadArgument(name, length);
        if (length <= 0) {
            const std::string_view question =
                Trimmed(prompt).empty() ? "Input parameter file (or CR for manual input) [.par] > " : prompt;
            WriteFormatted(kScreenUnit, "(1X,A,$)", std::string(question));
            if (ReadLine(kKeyboardUnit, name) != 0) name.clear();
            if (name.size() > 100) name.resize(100);
        }
        name = std::string(Stripped(name));
        // Reset before the test, so values left by an earlier call cannot survive into manual
        // input.
        channels = DialogueChannels{};
        if (name.empty()) return 0;
        channels.manual = false;
        channels.answerUnit = FreeUnit();
        // A blank prompt selects ".par" whatever the extension says. Otherwise the extension is
        // used as given, so here the caller supplies the dot; the path for the other builds adds
        // it itself.
        const std::string withDot = Trimmed(prompt).empty() ? std::string(".par") : std::string(Trimmed(extension));
        const int status = OpenRead(channels.answerUnit, name, withDot);
        if (status != 0) ErrorStop("Cannot open parameter file " + SystemPath(NameWithExtension(name, withDot)));
        WriteFormatted(kScreenUnit, "(1X,A)", "Reading parameters from ", name);
        return status;
    }

    {
        std::string value;
        bool defined = false;
        GetLogical("OPENBROWSE", value, defined, 256);
        settings.browseFlag = defined && Trimmed(value) == "TRUE";
    }
    ReadArgument(name, length);
    const std::string ext(Trimmed(extension));
    // The extension is expected without a dot here: "par" gives the filter "Parameter Files
    // (*.par):*.par" and, further down, the ending ".par".
    const std::string defaultExtension = ext.empty() ? "par" : ext.substr(0, 10);
    const std::string filter =
        ("Parameter Files (*." + defaultExtension + "):*." + defaultExtension).substr(0, 100);
    // The second dialog needs both an empty name and PROMPTPRM set to true; without the latter an
    // empty name leads straight to manual input.
    if (length < 1 && LogicalIsTrue("PROMPTPRM")) {
        std::string question(Trimmed(prompt));
        if (question.empty()) question = "Input parameter file (or CR for manual input)";
        std::string directory;
        int directoryLength = 0, baseLength = 0;
        name.clear();
        AskFileName(question, filter, directory, name, defaultExtension, directoryLength, baseLength);
    }
    name = std::string(Trimmed(name));
    channels = DialogueChannels{};
    if (name.empty()) return 0;
    channels.manual = false;
    channels.answerUnit = FreeUnit();
    std::string withDot = ".";
    withDot += defaultExtension.substr(0, 9);
    const int status = OpenRead(channels.answerUnit, name, withDot);
    if (status != 0) ErrorStop("Cannot open parameter file " + SystemPath(NameWithExtension(name, withDot)));
    WriteFormatted(kScreenUnit, "(1X,A)", "Reading parameters from ", name);
    // The scratch file for questions exists only when answers come from a file. Manual input and
    // the Older build leave questionUnit at its default.
    channels.questionUnit = FreeUnit();
    OpenUnit(channels.questionUnit, "", OpenMode::Scratch);
    return status;
}

namespace processor_clock {
// The seed comes from the global function of the same name. Its second result is thrown away and
// replaced by processor time, so that start and ElapsedMinutes share one clock.
void SeedFromClock(int& seed, float& start)
{
    float unused = 0;
    ::SeedFromClock(seed, unused);
    start = static_cast<float>(ProcessorSeconds());
}

// The difference is in seconds of processor time, the unit start was taken in: a start of 1.5 and
// a present reading of 4.0 give 2.5. Time spent waiting does not count while getrusage works.
void ElapsedMinutes(float start, float& elapsed) { elapsed = static_cast<float>(ProcessorSeconds()) - start; }
}  // namespace processor_clock

}  // namespace windowed
