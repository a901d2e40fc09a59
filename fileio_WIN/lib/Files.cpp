/*
 * Turns typed names into paths and opens units on them, asks for file names at the keyboard or in
 * a dialog, and handles command arguments and a hexadecimal form of floats. Names usually pass
 * through NameWithExtension and SystemPath on their way to OpenUnit, whose status is handed back.
 * OpenWrite and OpenDirectNew first refuse a path that is an input of the run. AskFileName and
 * BrowseFileName share TakeAnswer, which reports how long the directory and base parts of the name
 * are.
 */
#include "fileio_WIN/Files.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Format.h"
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Text.h"
#include "fileio_WIN/Units.h"
#include "platform/FileDialog.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::size_t LastSeparator(std::string_view name)
{
    return name.find_last_of("/\\");
}
}  // namespace

int FreeUnit()
{
    // The unit is only found, not reserved: a second call before it is opened returns the same
    // number.
    int unit = 11;
    while (IsUnitOpen(unit)) ++unit;
    return unit;
}

std::string NameWithExtension(std::string_view name, std::string_view extensionWithDot)
{
    const std::string_view trimmed = Trimmed(name);
    const auto separator = LastSeparator(trimmed);
    const std::string_view last = separator == std::string_view::npos ? trimmed : trimmed.substr(separator + 1);
    std::string result(trimmed);
    // Only the last path part is searched for a dot, so "a.b/run" with ".dat" becomes
    // "a.b/run.dat", while "run.v2" stays as it is.
    if (last.find('.') == std::string_view::npos) result += Trimmed(extensionWithDot);
    return result;
}

std::string OutputName(std::string_view answer, std::string_view extensionWithDot)
{
    std::string name(answer);
    StripComment(name);
    name = std::string(Stripped(name));
    const auto separator = LastSeparator(name);
    const std::size_t partStart = separator == std::string::npos ? 0 : separator + 1;
    const auto dot = name.find_last_of('.');
    // An extension already in the answer is replaced: "out/run.dat" with ".lst" gives
    // "out/run.lst". A dot in a directory part lies before partStart and is not cut.
    if (dot != std::string::npos && dot >= partStart) name.resize(dot);
    name += Trimmed(extensionWithDot);
    return name;
}

std::string SystemPath(std::string_view name)
{
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

int OpenRead(int unit, std::string_view name, std::string_view extension)
{
    return OpenUnit(unit, SystemPath(NameWithExtension(name, extension)), OpenMode::ReadOld);
}

bool NamesNoFile(std::string_view name)
{
    const std::string_view trimmed = Trimmed(name);
    const auto separator = LastSeparator(trimmed);
    const std::string_view last = separator == std::string_view::npos ? trimmed : trimmed.substr(separator + 1);
    // A part that begins with a dot counts as an extension alone, so ".lst" and "out/" both name
    // no file. The empty test comes first because front() needs a character.
    return Stripped(last).empty() || last.front() == '.';
}

int OpenWrite(int unit, std::string_view name, std::string_view extension)
{
    if (NamesNoFile(name)) {
        WriteFree(kScreenUnit, "No name was given for the output file");
        return kNoOutputName;
    }
    const std::string path = SystemPath(NameWithExtension(name, extension));
    if (IsProgramInput(path)) {
        WriteFree(kScreenUnit, "Output file " + path + " is an input of this run: it is not replaced");
        return kReplacesInput;
    }
    return OpenUnit(unit, path, OpenMode::WriteReplace);
}

int OpenOutput(std::string_view name, std::string_view extension)
{
    const int unit = FreeUnit();
    if (OpenWrite(unit, name, extension) != 0)
        ErrorStop("Cannot open output file " + SystemPath(NameWithExtension(name, extension)));
    return unit;
}

int InputStatus(const std::string& path)
{
    const std::string actual = ResolveExistingPath(path);
    struct stat st {};
    if (actual.empty() || ::stat(actual.c_str(), &st) != 0) {
        if (::stat(path.c_str(), &st) == 0) return 0;
        // The errno is that of the second stat. ENOTDIR, for a path that runs through something
        // other than a directory, is merged with ENOENT, and EIO stands in if errno is zero.
        return errno == ENOENT || errno == ENOTDIR ? ENOENT : (errno ? errno : EIO);
    }
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return kNotRegularFile;
    return ::access(actual.c_str(), R_OK) == 0 ? 0 : (errno ? errno : EACCES);
}

std::string OpenStatusText(int status)
{
    if (IsNoSuchFile(status)) return "no such file";
    if (status == EISDIR) return "a folder";
    if (status == kNotRegularFile) return "not a plain file";
    return std::strerror(status);
}

// Lets an output replace the very file named by readWhole, past the input check in OpenWrite.
// Files are compared by identity, so another spelling or a link to the same file matches. If
// either file is missing, the ordinary OpenWrite applies.
int OpenWriteOver(int unit, std::string_view name, std::string_view extension, const std::string& readWhole)
{
    if (NamesNoFile(name)) return OpenWrite(unit, name, extension);
    const std::string path = SystemPath(NameWithExtension(name, extension));
    std::error_code error;
    if (readWhole.empty() || !std::filesystem::equivalent(path, readWhole, error) || error)
        return OpenWrite(unit, name, extension);
    return OpenUnit(unit, path, OpenMode::WriteReplace);
}

int OpenAppend(int unit, std::string_view name, std::string_view extension)
{
    return OpenUnit(unit, SystemPath(NameWithExtension(name, extension)), OpenMode::Append);
}

// The count is widened before the multiplication, so the product is worked out in size_t. It must
// not be negative; 64 gives 512, the figure OpenDirectOld passes.
int OpenDirect(int unit, std::string_view name, std::string_view extension, int count)
{
    return OpenUnit(unit, SystemPath(NameWithExtension(name, extension)), OpenMode::DirectCreate,
                    8 * static_cast<std::size_t>(count));
}

int OpenDirectReplace(int unit, std::string_view name, std::string_view extension, int count)
{
    return OpenUnit(unit, SystemPath(NameWithExtension(name, extension)), OpenMode::DirectReplace,
                    8 * static_cast<std::size_t>(count));
}

int OpenDirectOld(int unit, std::string_view name)
{
    return OpenUnit(unit, SystemPath(Trimmed(name)), OpenMode::DirectOld, 512);
}

int OpenDirectNew(int unit, std::string_view name)
{
    const std::string path = SystemPath(Trimmed(name));
    if (IsProgramInput(path)) {
        WriteFree(kScreenUnit, "Output file " + path + " is an input of this run: it is not replaced");
        return kReplacesInput;
    }
    return OpenUnit(unit, path, OpenMode::DirectReplace, 512);
}

// The extension is given without its dot, which is put in front here: "dat" becomes ".dat". A name
// whose last part already has a dot gets no extension.
std::string AddExtension(std::string_view name, std::string_view extension)
{
    const std::string_view ext = Stripped(extension);
    std::string withDot(1, '.');
    withDot.append(ext);
    return NameWithExtension(name, withDot);
}

void WritePrompt(int indent, std::string_view text, std::string_view hint)
{
    std::string t(text), h(hint);
    const int textLength = TrimmedLength(t);
    const int hintLength = TrimmedLength(h);
    std::string line(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
    line += t.substr(0, textLength);
    line += ' ';
    line += h.substr(0, hintLength);
    line += " > ";
    // The cut comes after " > " is added, so an overlong prompt loses its end and that mark with
    // it.
    if (line.size() > 80) line.resize(80);
    WriteFormatted(kScreenUnit, "(1X,A,$)", line);
}

std::string AskString(std::string_view question)
{
    WriteFormatted(kScreenUnit, "(1X,A,$)", question);
    std::string answer;
    if (ReadLine(kKeyboardUnit, answer) != 0) answer.clear();
    answer.resize(WithoutLineEnd(answer).size());
    return answer;
}

namespace {
// Fills directory and name from an answer as the typed question does.
void TakeAnswer(const std::string& answer, std::string& directory, std::string& name, int& directoryLength,
                int& baseLength)
{
    const std::string_view trimmed = WithoutLineEnd(answer);
    const auto separator = LastSeparator(trimmed);
    // The length counts the separator: "dir/run.dat" gives 4, and its base "run" gives 3. A dot at
    // the start of the part does not end the base, so ".dat" has a base length of 4.
    directoryLength = separator == std::string_view::npos ? 0 : static_cast<int>(separator) + 1;
    const std::string_view part = trimmed.substr(static_cast<std::size_t>(directoryLength));
    const auto dot = part.find_last_of('.');
    if (dot != std::string_view::npos && dot >= 1) baseLength = static_cast<int>(dot);
    else baseLength = static_cast<int>(part.size());
    if (directoryLength > 0) directory = std::string(trimmed.substr(0, static_cast<std::size_t>(directoryLength)));
    // The name keeps its directory, so the two lengths apply to this one string. An empty answer
    // leaves both strings as the caller had them.
    if (baseLength > 0) name = std::string(trimmed);
}

std::vector<std::pair<std::string, std::string>> FilterList(std::string_view filter, std::string_view separators)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::string> parts;
    std::string current;
    for (char c : Trimmed(filter)) {
        if (separators.find(c) != std::string_view::npos) {
            parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    parts.push_back(current);
    // Parts are taken in pairs, and a last part without a partner is dropped: "Data:*.dat:All"
    // gives one entry.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) entries.emplace_back(parts[i], parts[i + 1]);
    return entries;
}

std::string CurrentDirectory()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

std::string UpToLastSeparator(std::string_view text)
{
    const auto separator = LastSeparator(text);
    return separator == std::string_view::npos ? std::string() : std::string(text.substr(0, separator + 1));
}
}  // namespace

void AskFileName(std::string_view question, std::string_view filter, std::string& directory, std::string& name,
                 std::string_view extension, int& directoryLength, int& baseLength)
{
    // Both lengths stay zero after a cancelled dialog or an empty answer, and directory and name
    // then keep their values.
    directoryLength = 0;
    baseLength = 0;
    if (!Settings().browseFlag) {
        std::string hint;
        const std::string_view ext = Trimmed(extension);
        if (!ext.empty()) hint = ("[." + std::string(ext) + "]").substr(0, 10);
        WritePrompt(1, question, hint);
        std::string answer;
        if (ReadLine(kKeyboardUnit, answer) != 0) answer.clear();
        TakeAnswer(answer, directory, name, directoryLength, baseLength);
        return;
    }
    // The working directory is noted before the dialog and set again after it, so relative names
    // keep their meaning whatever the dialog does.
    const std::string remembered = CurrentDirectory();
    FileDialogRequest request;
    request.filters = FilterList(filter, ":");
    const std::string_view trimmedName = Trimmed(name);
    const auto nameSeparator = LastSeparator(trimmedName);
    request.initialName =
        std::string(nameSeparator == std::string_view::npos ? trimmedName : trimmedName.substr(nameSeparator + 1));
    if (!Trimmed(directory).empty()) request.initialDirectory = SystemPath(UpToLastSeparator(Trimmed(directory)));
    else if (nameSeparator != std::string_view::npos) request.initialDirectory = SystemPath(UpToLastSeparator(trimmedName));
    else request.initialDirectory = remembered;
    request.title = std::string(Trimmed(question)).substr(0, 100);
    if (request.title.empty()) request.title = "Select a file";
    request.defaultExtension = std::string(Trimmed(extension));
    const FileDialogResult result = ShowOpenFileDialog(request);
    if (::chdir(remembered.c_str()) != 0) {
        // The working directory is where it was unless it has vanished meanwhile.
    }
    if (!result.chosen) return;
    TakeAnswer(result.path, directory, name, directoryLength, baseLength);
}

void BrowseFileName(std::string_view question, std::string_view filter, std::string_view directory,
                    std::string& name, int& directoryLength, int& baseLength)
{
    directoryLength = 0;
    baseLength = 0;
    FileDialogRequest request;
    request.filters = FilterList(filter, ",;");
    request.mustExist = true;
    const std::string_view trimmedName = Trimmed(name);
    const auto nameSeparator = LastSeparator(trimmedName);
    request.initialName =
        std::string(nameSeparator == std::string_view::npos ? trimmedName : trimmedName.substr(nameSeparator + 1));
    if (!Trimmed(directory).empty()) request.initialDirectory = SystemPath(UpToLastSeparator(Trimmed(directory)));
    request.title = std::string(Trimmed(question)).substr(0, 100);
    if (request.title.empty()) request.title = "Select a file";
    const FileDialogResult result = ShowOpenFileDialog(request);
    if (!result.chosen) return;
    // The caller's directory is read-only here, so the separate copy is dropped; the name still
    // holds the folder, and directoryLength marks where it ends.
    std::string unusedDirectory;
    TakeAnswer(result.path, unusedDirectory, name, directoryLength, baseLength);
}

int ArgumentCount()
{
    const auto& arguments = CommandLine();
    return arguments.empty() ? 0 : static_cast<int>(arguments.size()) - 1;
}

// Index 0 gives the first entry of the command line. An index out of range clears text and returns
// -1, which keeps it apart from an empty argument of length 0.
int GetArgument(int index, std::string& text)
{
    const auto& arguments = CommandLine();
    if (index < 0 || index > ArgumentCount() || static_cast<std::size_t>(index) >= arguments.size()) {
        text.clear();
        return -1;
    }
    text = arguments[static_cast<std::size_t>(index)];
    return static_cast<int>(text.size());
}

std::string RealToHex(float value)
{
    const float quarter = value / 4.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &quarter, sizeof bits);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08X", bits);
    return buffer;
}

// Reads at most eight digits and ignores what follows. Short text or a bad digit sets status to
// -1, yet a value made of the digits read so far is still returned, so status has to be tested
// first.
float HexToReal(std::string_view text, int& status)
{
    std::uint32_t bits = 0;
    status = 0;
    if (text.size() < 8) status = -1;
    for (std::size_t i = 0; i < 8 && i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else {
            status = -1;
            break;
        }
        bits = bits * 16 + static_cast<std::uint32_t>(digit);
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value * 4.0f;
}
