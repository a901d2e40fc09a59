/*
 * Keeps the launcher's named settings as environment variables, so that the programs it starts
 * inherit them. StartUp drives the rest: it fixes the start and install directories, reads the
 * list of names, fills gaps with defaults, finds an editor and a reader, writes the list back if
 * it was incomplete, asks for the working directory and extends PATH. The name table records which
 * names belong to the list and in what order; their values are mostly read from the environment
 * when the list is written. One mutex guards the environment, and changes to it pass through a
 * replaceable writer.
 */
#include "launcher/LogicalNames.h"

#include "fileio_WIN/Environment.h"
#include "fileio_WIN/Files.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Windowed.h"
#include "platform/WindowRunTime.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace launcher {

namespace {

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Doubles the buffer while the path does not fit (4096, then 8192). Any other error, such as a
// deleted current directory, gives an empty string.
std::string CurrentDirectory()
{
    std::string buffer(4096, '\0');
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.c_str());
}

// An empty directory becomes "/", so callers supply their own default first.
std::string WithFinalSlash(std::string directory)
{
    if (directory.empty() || directory.back() != '/') directory += '/';
    return directory;
}

// Up to and including the last "/" (or "\", which a typed name may hold).
std::string DirectoryPart(std::string_view path)
{
    // "/a/b.txt" gives "/a/", and "b.txt" gives an empty string.
    const auto separator = path.find_last_of("/\\");
    if (separator == std::string_view::npos) return {};
    return std::string(path.substr(0, separator + 1));
}

std::string Value(std::string_view name) { return CurrentValue(name); }

bool Defined(std::string_view name)
{
    std::lock_guard lock(EnvironmentMutex());
    std::string value;
    bool defined = false;
    GetLogical(name, value, defined);
    return defined;
}

// Drops the success flag, so a failed definition goes unnoticed. StartUp calls DefineName itself
// for list entries, where a failure is fatal.
void Define(std::string_view name, std::string_view value)
{
    bool done = false;
    DefineName(name, value, done);
}

}  // namespace

// Takes the first line alone. A missing or empty file gives an empty string, which the caller
// reads as nothing remembered.
std::string RememberedDirectory(const std::string& path)
{
    if (!IsRegularFile(path)) return {};
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!std::getline(in, line)) return {};
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return std::string(Stripped(line));
}

// Comments and lines without "=" give nothing, while a line beginning with "EOF" sets end. The
// split is at the first "=", so "A = b=c" gives the name "A" and the value "b=c".
std::optional<ListLine> ParseListLine(std::string_view line, bool& end)
{
    const std::string_view adjusted = LeftAdjusted(line);
    end = adjusted.substr(0, 3) == "EOF";
    if (end || (!adjusted.empty() && adjusted[0] == '!')) return std::nullopt;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return ListLine{std::string(Stripped(line.substr(0, equals))), std::string(Stripped(line.substr(equals + 1)))};
}

// Whatever follows the end line is not read. Duplicates stay, in file order.
std::vector<ListLine> ParseLogicalList(std::istream& in)
{
    std::vector<ListLine> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        bool end = false;
        const std::optional<ListLine> parsed = ParseListLine(line, end);
        if (end) break;
        if (parsed) lines.push_back(*parsed);
    }
    return lines;
}

// Writes entries in the form ParseListLine reads back: the name EDIT with the value vi becomes "
// EDIT = vi".
std::string LogicalListText(std::string_view header, const std::vector<ListLine>& lines,
                            std::string_view terminator)
{
    std::string text = " " + std::string(header) + "\n";
    for (const ListLine& line : lines) text += " " + line.name + " = " + std::string(Trimmed(line.value)) + "\n";
    text += " " + std::string(terminator) + "\n";
    return text;
}

void NameTable::Add(NameEntry entry)
{
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

void NameTable::Clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
}

// Returns a copy, so that a caller can walk the entries without holding the lock.
std::vector<NameEntry> NameTable::Entries() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

NameTable& Names()
{
    static NameTable table;
    return table;
}

Directories& LauncherDirectories()
{
    static Directories directories;
    return directories;
}

// Not recursive: code that holds it must not call CurrentValue, DefineName, AddToPath or
// ProgramPath, which lock it themselves. The environment writer is called with it held.
std::mutex& EnvironmentMutex()
{
    static std::mutex mutex;
    return mutex;
}

namespace {
// A null value removes the variable. True means success.
bool SystemEnvironmentWriter(const std::string& name, const std::string* value)
{
    return (value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str())) == 0;
}
// Atomic, so the writer can be exchanged while other threads define names.
std::atomic<EnvironmentWriter> gEnvironmentWriter{SystemEnvironmentWriter};
}  // namespace

void SetEnvironmentWriter(EnvironmentWriter writer) { gEnvironmentWriter = writer ? writer : SystemEnvironmentWriter; }

// The string is built before the lock is released, so a later change to the environment cannot
// disturb it.
std::string CurrentValue(std::string_view name)
{
    std::lock_guard lock(EnvironmentMutex());
    return LogicalValue(name);
}

// An empty value removes the name. done becomes true only if the writer succeeded for every
// spelling; an empty name, or one with "=" in it, is refused with nothing changed.
void DefineName(std::string_view name, std::string_view value, bool& done)
{
    std::lock_guard lock(EnvironmentMutex());
    done = false;
    const std::string key(Stripped(name));
    const std::string text(Stripped(value));
    if (key.empty() || key.find('=') != std::string::npos) return;
    // Command files and programs name a variable exactly ($workdir, ${mydata}), while the
    // suite's own look-ups are case-blind: the name is defined as written, in upper case
    // (for readers of a standard name such as PGPLOT_FONT), and under every spelling already
    // in the environment, so that no spelling keeps an older value.
    std::vector<std::string> spellings{key};
    if (const std::string upper = UpperCased(key); upper != key) spellings.push_back(upper);
    // The spellings are gathered before anything is written, because setenv and unsetenv may
    // change the array being walked. With "WorkDir" present, defining "workdir" also sets WORKDIR
    // and WorkDir.
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals) continue;
        std::string existing(*entry, static_cast<std::size_t>(equals - *entry));
        if (EqualIgnoringCase(existing, key) && std::find(spellings.begin(), spellings.end(), existing) == spellings.end())
            spellings.push_back(std::move(existing));
    }
    done = true;
    for (const std::string& spelling : spellings)
        if (!gEnvironmentWriter.load()(spelling, text.empty() ? nullptr : &text)) done = false;
}

// The install directory must end in "/", as the names are simply joined to it: "/opt/h/" gives
// "/opt/h/Tables/". StartUp skips empty values here.
std::vector<ListLine> StandardDefaults(std::string_view installDirectory)
{
    const std::string h(installDirectory);
    return {
        {"HVZP_FORMAT", "TEXT"},
        {"VEXA_CAL_CUR", h + "Calibration/VEXA/jan04.prm"},
        {"VEXA_RAW", h + "RawData/VEXA/"},
        {"T3X5_CAL_CUR", h + "Calibration/T3X5/mar04.prm"},
        {"T3X5_RAW", h + "RawData/T3X5/"},
        {"NXSECTION", h + "Tables/nxsection.dat"},
        {"MXSECTION", h + "Tables/mxsection.dat"},
        {"XXSECTION", h + "Tables/xxsection.dat"},
        {"DOUBLESCATTERING", h + "Tables/doublescattering.dat"},
        {"HVZP_TABLES", h + "Tables/"},
        {"HVZP_TEMPLATES", h + "Templates/"},
        {"HVZP_DOCUMENTATION", h + "Documentation/"},
        {"USER_PROGRAMS", h + "UserPrograms/"},
        {"PGPLOT_FONT", h + "Tables/grfont.dat"},
        {"PGPLOT_DEV", "/W9"},
        {"EDIT", ""},
        {"ACROBAT", ""},
    };
}

// VISUAL and EDITOR are consulted when the dialog is left without an answer.
ProgramSearch EditorSearch()
{
    return {{"xdg-open", "gedit", "mousepad", "kate"},
            "/usr/bin/kate",
            "Select your favourite editor",
            "EDIT",
            "editor",
            {"VISUAL", "EDITOR"},
            {"gedit", "gnome-text-editor", "mousepad", "kate", "xed", "pluma", "gvim", "nano", "vi"}};
}

ProgramSearch ReaderSearch()
{
    return {{"xdg-open", "evince", "okular", "atril", "qpdfview", "mupdf"},
            "/usr/bin/xpdf",
            "Select Acrobat Reader",
            "ACROBAT",
            "document reader",
            {},
            {"xdg-open", "evince", "okular", "atril", "qpdfview", "mupdf", "zathura"}};
}

// Gives the program's path, or an empty string. A name with a "/" has to be a regular file; a bare
// name is sought along PATH, where it must also be executable.
std::string ProgramPath(std::string_view name)
{
    const std::string given(Stripped(name));
    if (given.empty()) return {};
    if (given.find('/') != std::string::npos) return IsRegularFile(given) ? given : std::string();
    std::string path;
    {
        // PATH is copied under the lock, and the slower search of the directories runs without it.
        std::lock_guard lock(EnvironmentMutex());
        const char* found = std::getenv("PATH");
        path = found ? found : "";
    }
    std::size_t start = 0;
    // The "<=" lets an empty last entry be visited: in "/bin:" the second entry starts at 5, the
    // length. Empty entries mean the current directory, as does an empty PATH.
    while (start <= path.size()) {
        const auto end = std::min(path.find(':', start), path.size());
        std::string directory = path.substr(start, end - start);
        if (directory.empty()) directory = ".";
        const std::string candidate = WithFinalSlash(directory) + given;
        if (IsRegularFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

bool NamesExistingProgram(std::string_view value) { return !ProgramPath(value).empty(); }

// A value that names an existing program as a whole stays one word, so a path with blanks works.
// Otherwise "gedit --wait" becomes two words; quotes have no special meaning.
std::vector<std::string> CommandWords(std::string_view value)
{
    const std::string whole(Stripped(value));
    if (whole.empty()) return {};
    if (NamesExistingProgram(whole)) return {whole};
    std::vector<std::string> words;
    std::size_t start = 0;
    while ((start = whole.find_first_not_of(" \t", start)) != std::string::npos) {
        const std::size_t end = std::min(whole.find_first_of(" \t", start), whole.size());
        words.push_back(whole.substr(start, end - start));
        start = end;
    }
    return words;
}

// Only the first word has to exist; the words after it are arguments.
bool NamesExistingCommand(std::string_view value)
{
    const std::vector<std::string> words = CommandWords(value);
    return !words.empty() && NamesExistingProgram(words[0]);
}

std::string NoProgramMessage(std::string_view given)
{
    return "No program " + std::string(given) + "; give an existing program (on PATH or by its full name)";
}

// Tries the dialog's suggested program by its bare name on PATH ("/usr/bin/kate" as "kate"), then
// the variables, then the installed list. The suggestion itself is the last resort even though it
// was not found, and a written line tells the user which was taken.
std::string ProgramWithoutAnswer(const ProgramSearch& search)
{
    const std::string said = search.logicalName + ": no " + search.kind + " chosen; ";
    const auto slash = search.dialogStart.find_last_of('/');
    if (const std::string path = ProgramPath(search.dialogStart.substr(slash == std::string::npos ? 0 : slash + 1));
        !path.empty()) {
        WriteLine(said + path + " is used");
        return path;
    }
    for (const std::string& variable : search.variables) {
        const std::string value(Stripped(Value(variable)));
        if (!NamesExistingCommand(value)) continue;
        WriteLine(said + value + " is used (from " + variable + ")");
        return value;
    }
    for (const std::string& name : search.installed) {
        const std::string path = ProgramPath(name);
        if (path.empty()) continue;
        WriteLine(said + path + " is used (the first installed)");
        return path;
    }
    WriteLine(said + search.dialogStart + " is used (not installed: no " + search.kind + " was found)");
    return search.dialogStart;
}

// A current setting that names an existing command is kept with its arguments. Next the candidates
// are tried in order, and the user is asked only if none is found.
std::string FindProgram(std::string_view current, const ProgramSearch& search)
{
    if (NamesExistingCommand(current)) return std::string(Stripped(current));
    for (const std::string& candidate : search.candidates)
        if (const std::string path = ProgramPath(candidate); !path.empty()) return path;
    FileDialogRequest request;
    request.title = search.title;
    request.filters = {{"All Files(*.*)", "*.*"}};
    request.initialDirectory = DirectoryPart(search.dialogStart);
    request.initialName = search.dialogStart;
    // Only a program that exists is taken: a typed name is tried in the folder shown, then
    // on PATH, and anything else is asked again. A cancel (or the end of input) takes the
    // program chosen without an answer.
    while (true) {
        const FileDialogResult chosen = CurrentWindowRunTime().ShowOpenFileDialog(request);
        if (!chosen.chosen) return ProgramWithoutAnswer(search);
        if (IsRegularFile(chosen.path) && ::access(chosen.path.c_str(), X_OK) == 0) return chosen.path;
        const std::string directory = DirectoryPart(chosen.path);
        const std::string typed = chosen.path.substr(directory.size());
        // A name typed without a folder comes back with the shown one in front. With "/usr/bin/"
        // shown, "/usr/bin/vim -R" is reduced to "vim -R" and accepted if vim is on PATH.
        if (directory == WithFinalSlash(request.initialDirectory) && !typed.empty() && NamesExistingCommand(typed))
            return typed;
        WriteLine(NoProgramMessage(chosen.path));
    }
}

// "/bin" and "/opt/h/Correct/" give "/bin:/opt/h/Correct". A directory that is already present is
// appended again.
std::string AppendToPath(std::string_view path, std::string_view directory)
{
    std::string entry(Stripped(directory));
    while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
    // A ":" would split the entry into two directories, so the path is returned unchanged.
    if (entry.empty() || entry.find(':') != std::string::npos) return std::string(path);
    if (path.empty()) return entry;
    return std::string(path) + ":" + entry;
}

// Takes the name of a setting whose value is the directory, not the directory itself. done stays
// false if the name or PATH is undefined, or if there is nothing to add.
void AddToPath(std::string_view name, bool& done)
{
    done = false;
    // Held from reading PATH to writing it, so that two additions at once cannot lose one of them.
    std::lock_guard lock(EnvironmentMutex());
    std::string directory;
    bool defined = false;
    GetLogical(name, directory, defined);
    if (!defined) return;
    const char* path = std::getenv("PATH");
    if (!path) return;
    const std::string extended = AppendToPath(path, directory);
    if (extended == path) return;
    // PATH is set here only: the list may not set it (ChangesHowProgramsAreLoaded).
    done = gEnvironmentWriter.load()("PATH", &extended);
}

// Returns an empty string on success, otherwise the system's error text. A regular file is
// replaced by renaming a finished temporary file, so a reader sees the old text or the new, not a
// half-written one.
std::string ReplaceFile(const std::string& path, const std::string& text)
{
    std::string target = path;
    // A link stays a link: its target receives the text.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::string link(4096, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size() - 1);
        if (n <= 0) break;
        link.resize(static_cast<std::size_t>(n));
        // A relative link counts from the link's own directory: "/a/l" pointing to "b" gives
        // "/a/b".
        target = link[0] == '/' ? link : DirectoryPart(target) + link;
    }
    const auto writeAll = [&text](int fd) {
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            written += static_cast<std::size_t>(n);
        }
        return 0;
    };
    // A device or a FIFO at the end of the links is written in place: a rename would put a
    // file in its place (and a temporary file beside it).
    if (struct stat st {}; ::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // With O_NONBLOCK, a FIFO that nobody reads gives an error at once instead of blocking the
        // launcher.
        const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return std::strerror(errno);
        int error = writeAll(fd);
        if (::close(fd) != 0 && error == 0) error = errno;
        return error != 0 ? std::strerror(error) : std::string();
    }
    // Made beside the target because rename does not work across file systems.
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return std::strerror(errno);
    int error = writeAll(fd);
    // mkstemp creates the file with mode 0600, which would shut out other users. The mode becomes
    // 0644 whatever the replaced file had.
    if (::fchmod(fd, 0644) != 0 && error == 0) error = errno;
    // The descriptor is closed after an earlier failure too, but the first error is the one
    // reported.
    if (::close(fd) != 0 && error == 0) error = errno;
    // Reached without error only if writing and closing succeeded; otherwise the old file is left
    // as it was.
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return std::strerror(error);
    }
    return {};
}

void WriteLine(std::string_view text) { CurrentWindowRunTime().WriteText(" " + std::string(text) + "\n"); }

// An entry with a kept value is one StartUp refused to define; its text goes back unchanged so
// that the user's line is not lost. Other values come from the environment as it is now.
bool WriteLogicalList()
{
    const std::string path = LauncherDirectories().start + kMainList;
    std::vector<ListLine> lines;
    for (const NameEntry& entry : Names().Entries())
        lines.push_back({entry.name, entry.keptValue ? *entry.keptValue : Value(entry.name)});
    const std::string error = ReplaceFile(path, LogicalListText(kMainHeader, lines, kMainTerminator));
    if (error.empty()) return true;
    WriteLine("Cannot write " + path + ": " + error);
    return false;
}

// The dialog opens at the current workdir, else at the directory remembered in the file, else at
// the start directory. Only the folder of the chosen file matters: "/d/run/x.dat" gives "/d/run/".
// A cancel keeps the folder offered.
void ChooseWorkDir()
{
    const std::string start = LauncherDirectories().start;
    const std::string file = start + kWorkDirFile;
    std::string starting = Value("workdir");
    if (starting.empty()) starting = RememberedDirectory(file);
    if (starting.empty()) starting = start;
    starting = WithFinalSlash(starting);

    FileDialogRequest request;
    request.title = "Select any file in desired working directory";
    request.filters = {{"All Files(*.*)", "*.*"}};
    request.initialDirectory = starting;
    request.initialName = starting;
    const FileDialogResult chosen = CurrentWindowRunTime().ShowOpenFileDialog(request);
    std::string directory = chosen.chosen ? DirectoryPart(chosen.path) : starting;
    // Made absolute before it is stored, since a relative path would change its meaning after the
    // chdir below.
    if (!directory.empty() && directory[0] != '/') directory = WithFinalSlash(CurrentDirectory()) + directory;
    // A remembered directory that is gone would make every program fail to start.
    if (!IsDirectory(directory)) {
        WriteLine("The working directory " + directory + " does not exist; " + start + " is used");
        directory = start;
    }
    Define("workdir", directory);

    const std::string error = ReplaceFile(file, directory + "\n");
    if (!error.empty()) FatalStop("Sorry, can't write to " + file);
    if (::chdir(directory.c_str()) != 0)
        WriteLine("Cannot change to " + directory + ": " + std::strerror(errno));
}

std::string ExecutablePath()
{
    std::string buffer(4096, '\0');
    // readlink adds no zero byte, so the returned length sets the size of the string.
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n > 0) {
        buffer.resize(static_cast<std::size_t>(n));
        return buffer;
    }
    std::string program;
    GetArgument(0, program);
    return std::string(Trimmed(program));
}

std::string ExecutableDirectory() { return DirectoryPart(ExecutablePath()); }

// Does not return. _Exit runs no destructors or exit handlers and need not flush the C streams, so
// they are flushed just before.
void FatalStop(std::string_view message)
{
    CurrentWindowRunTime().AskMessageBox(Trimmed(message), kCaption, MessageButtons::Ok, MessageIcon::Stop);
    std::fflush(nullptr);
    std::_Exit(1);
}

// The order matters: the directories come first because the lists and defaults are built from
// them, and the list is read before the defaults so that its values win.
void StartUp(const StartUpSettings& settings)
{
    WindowRunTime& runTime = CurrentWindowRunTime();
    TextWindowSettings text = runTime.TextWindow();
    text.title = "HVZ Programs Info";
    if (!runTime.ConfigureTextWindow(text)) runTime.ConfigureTextWindow(text);
    runTime.MaximiseTextWindow();
    runTime.SetTextColours({255, 255, 255}, {0, 0, 0});
    runTime.ClearTextWindow();
    Settings().browseFlag = true;

    Directories& directories = LauncherDirectories();
    directories.start =
        WithFinalSlash(settings.startDirectory.empty() ? CurrentDirectory() : settings.startDirectory);
    directories.install =
        WithFinalSlash(settings.installDirectory.empty() ? ExecutableDirectory() : settings.installDirectory);
    Define("locdir", directories.start);
    Define("HVZDIR", directories.install);

    // A list in the start directory wins over the one in the install directory. The list is
    // written back to the start directory, whichever was read.
    std::string list = directories.start + kMainList;
    bool complete = IsRegularFile(list);
    if (!complete) {
        list = directories.install + kMainList;
        complete = IsRegularFile(list);
    }
    Names().Clear();
    if (complete) {
        std::ifstream in(list, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            bool end = false;
            const std::optional<ListLine> entry = ParseListLine(line, end);
            if (end) break;
            if (!entry) continue;
            if (windowed::ChangesHowProgramsAreLoaded(entry->name)) {
                WriteLine(std::string(kMainList) + ": " + UpperCased(entry->name) +
                          " is not set, since it would change how programs are found or loaded");
                // The name joins the table with its text but is not defined, so a rewritten list
                // still contains it.
                Names().Add({entry->name, entry->value});
                continue;
            }
            bool done = false;
            DefineName(entry->name, entry->value, done);
            if (!done) FatalStop("Sorry, can't evaluate " + line);
            // Without a kept value, the list is later written from the environment.
            Names().Add({entry->name, std::nullopt});
        }
    }

    // A name already defined, by the list or by the inherited environment, keeps its value and is
    // not added to the table here. Each name added makes the list incomplete, so it is written
    // back below.
    for (const ListLine& standard : StandardDefaults(directories.install)) {
        if (Defined(standard.name)) continue;
        Names().Add({standard.name, std::nullopt});
        complete = false;
        // EDIT and ACROBAT are searched for below.
        if (!standard.value.empty()) Define(standard.name, standard.value);
    }
    // Done before the list is written, so that a written list holds the programs just found. A
    // setting that still names an existing command comes back without a dialog.
    Define("EDIT", FindProgram(Value("EDIT"), settings.editor));
    Define("ACROBAT", FindProgram(Value("ACROBAT"), settings.reader));

    if (!complete) WriteLogicalList();

    const std::string modelling = directories.install + kModellingList;
    struct stat st {};
    // An existing modelling list is left alone, so the user's edits to it survive.
    if (::stat(modelling.c_str(), &st) != 0) {
        std::vector<ListLine> lines;
        for (const char* name : {"NXSECTION", "MXSECTION", "XXSECTION", "PGPLOT_FONT", "PGPLOT_DEV"})
            lines.push_back({name, Value(name)});
        const std::string error =
            ReplaceFile(modelling, LogicalListText(kModellingHeader, lines, kModellingTerminator));
        if (!error.empty()) WriteLine("Cannot write " + modelling + ": " + error);
    }

    Define("OPENBROWSE", "FALSE");
    Define("PROMPTPRM", "FALSE");
    ChooseWorkDir();

    const std::string& h = directories.install;
    Define("USEFUL_ANALYZECFG", h + "UsefulAnalyzeCfg/");
    Define("USEFUL_ANALYZESCFG", h + "UsefulAnalyzeScfg/");
    Define("USEFUL_CFG", h + "UsefulCfg/");
    Define("USEFUL_DATA", h + "UsefulData/");
    Define("USEFUL_PLOT", h + "UsefulPlot/");
    Define("CORRECT_PROGRAMS", h + "Correct/");
    Define("KZQ_PROGRAMS", h + "Kzq/");
    // The entries go to the end of PATH in this order, so directories already there are searched
    // first. An addition that fails is passed over silently.
    for (const char* name : {"USEFUL_ANALYZECFG", "USEFUL_ANALYZESCFG", "USEFUL_CFG", "USEFUL_DATA", "USEFUL_PLOT",
                             "CORRECT_PROGRAMS", "KZQ_PROGRAMS", "USER_PROGRAMS"}) {
        bool done = false;
        AddToPath(name, done);
    }
    // The value outside a command file; RunCommandFile gives its children TRUE instead.
    Define("HVZPBATCH", "FALSE");

    runTime.SetStatusText(" ");
    runTime.ShowTextCursor(true);
}

}  // namespace launcher
