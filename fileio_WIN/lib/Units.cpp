#include "fileio_WIN/Units.h"

#include "fileio_WIN/Text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <algorithm>

namespace {

struct Unit {
    std::string path;
    OpenMode mode = OpenMode::ReadOld;
    bool standard = false;  // bound to stdin or stdout
    bool reading = false;   // the in-memory buffer holds the file
    std::string data;       // whole file, for sequential reading
    std::size_t position = 0;
    std::size_t lastLineStart = std::string::npos;
    std::string keyboardLine;
    std::FILE* file = nullptr;
    std::size_t recordLength = 0;
};

struct UnitTable {
    std::map<int, std::unique_ptr<Unit>> units;
    std::set<std::pair<dev_t, ino_t>> inputs;

    ~UnitTable() { CloseAllUnits(); }
};

UnitTable& Table()
{
    static UnitTable table;
    return table;
}

Unit* Find(int unit)
{
    auto& units = Table().units;
    auto it = units.find(unit);
    if (it != units.end()) return it->second.get();
    if (unit == kKeyboardUnit || unit == kScreenUnit) {
        auto u = std::make_unique<Unit>();
        u->standard = true;
        u->file = unit == kKeyboardUnit ? stdin : stdout;
        u->mode = unit == kKeyboardUnit ? OpenMode::ReadOld : OpenMode::WriteReplace;
        Unit* raw = u.get();
        units[unit] = std::move(u);
        return raw;
    }
    return nullptr;
}

bool LoadFile(std::FILE* f, std::string& out)
{
    out.clear();
    struct stat st {};
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    return !std::ferror(f);
}

void RememberInput(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) Table().inputs.insert({st.st_dev, st.st_ino});
}

}  // namespace

std::string ResolveExistingPath(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return path;
    const auto slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return {};
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        if (EqualIgnoringCase(entry->d_name, name)) {
            found = slash == std::string::npos ? std::string(entry->d_name)
                                               : path.substr(0, slash + 1) + entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

int OpenUnit(int unit, const std::string& path, OpenMode mode, std::size_t recordLength)
{
    if (IsUnitOpen(unit) && Table().units.count(unit)) CloseUnit(unit);
    auto u = std::make_unique<Unit>();
    u->path = path;
    u->mode = mode;
    u->recordLength = recordLength;
    switch (mode) {
    case OpenMode::ReadOld: {
        const std::string actual = ResolveExistingPath(path);
        if (actual.empty()) return ENOENT;
        struct stat st {};
        if (::stat(actual.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
        std::FILE* f = std::fopen(actual.c_str(), "rb");
        if (!f) return errno ? errno : EIO;
        const bool ok = LoadFile(f, u->data);
        std::fclose(f);
        if (!ok) return EIO;
        u->path = actual;
        u->reading = true;
        RememberInput(actual);
        break;
    }
    case OpenMode::WriteReplace:
    case OpenMode::Append: {
        std::FILE* f = std::fopen(path.c_str(), mode == OpenMode::Append ? "ab" : "wb");
        if (!f) return errno ? errno : EIO;
        u->file = f;
        break;
    }
    case OpenMode::Scratch: {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/hvzp-scratch-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = ::mkstemp(name.data());
        if (fd < 0) return errno ? errno : EIO;
        ::unlink(name.data());  // gone at every end of the program, however it ends
        u->file = ::fdopen(fd, "w+b");
        if (!u->file) {
            ::close(fd);
            return EIO;
        }
        u->path.clear();
        break;
    }
    case OpenMode::DirectOld:
    case OpenMode::DirectCreate:
    case OpenMode::DirectReplace: {
        std::FILE* f = nullptr;
        std::string actual = path;
        if (mode == OpenMode::DirectReplace) {
            f = std::fopen(path.c_str(), "w+b");
        } else {
            if (mode == OpenMode::DirectOld) {
                actual = ResolveExistingPath(path);
                if (actual.empty()) return ENOENT;
            }
            f = std::fopen(actual.c_str(), "r+b");
            if (!f && mode == OpenMode::DirectOld && errno == EACCES) f = std::fopen(actual.c_str(), "rb");
            if (!f && mode == OpenMode::DirectCreate) f = std::fopen(path.c_str(), "w+b");
        }
        if (!f) return errno ? errno : EIO;
        // Unbuffered: another unit on the same file must see every record as written.
        std::setvbuf(f, nullptr, _IONBF, 0);
        u->file = f;
        u->path = actual;
        if (mode == OpenMode::DirectOld) RememberInput(actual);
        break;
    }
    }
    Table().units[unit] = std::move(u);
    return 0;
}

bool IsUnitOpen(int unit)
{
    if (unit == kKeyboardUnit || unit == kScreenUnit) return true;
    return Table().units.count(unit) != 0;
}

bool CloseUnit(int unit, bool deleteFile)
{
    auto& units = Table().units;
    auto it = units.find(unit);
    if (it == units.end()) return true;
    Unit& u = *it->second;
    if (u.standard) return std::fflush(u.file) == 0;
    bool ok = true;
    if (u.file) ok = !std::ferror(u.file) && std::fclose(u.file) == 0;
    if (deleteFile && !u.path.empty()) std::remove(u.path.c_str());
    units.erase(it);
    return ok;
}

void CloseAllUnits()
{
    auto& units = Table().units;
    while (!units.empty()) {
        auto it = units.begin();
        if (it->second->standard) {
            std::fflush(it->second->file);
            units.erase(it);
        } else {
            CloseUnit(it->first);
        }
    }
    std::fflush(stdout);
}

std::string UnitPath(int unit)
{
    Unit* u = Find(unit);
    return u ? u->path : std::string();
}

bool IsProgramInput(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return Table().inputs.count({st.st_dev, st.st_ino}) != 0;
}

int ReadLineView(int unit, std::string_view& line)
{
    Unit* u = Find(unit);
    if (!u) return kReadError;
    if (u->standard) {
        if (u->file != stdin) return kReadError;
        std::fflush(stdout);
        u->keyboardLine.clear();
        int c;
        bool any = false;
        while ((c = std::fgetc(stdin)) != EOF) {
            any = true;
            if (c == '\n') break;
            u->keyboardLine.push_back(static_cast<char>(c));
        }
        if (!any) return kEndOfFile;
        if (!u->keyboardLine.empty() && u->keyboardLine.back() == '\r') u->keyboardLine.pop_back();
        line = u->keyboardLine;
        return 0;
    }
    if (!u->reading) {
        if (u->mode == OpenMode::Scratch || u->mode == OpenMode::WriteReplace || u->mode == OpenMode::Append)
            return kEndOfFile;  // positioned at the end of what was written
        return kReadError;
    }
    if (u->position >= u->data.size()) return kEndOfFile;
    const std::size_t start = u->position;
    std::size_t end = u->data.find('\n', start);
    if (end == std::string::npos) {
        end = u->data.size();
        u->position = end;
    } else {
        u->position = end + 1;
    }
    u->lastLineStart = start;
    std::size_t length = end - start;
    if (length > 0 && u->data[start + length - 1] == '\r') --length;
    line = std::string_view(u->data).substr(start, length);
    return 0;
}

int ReadLine(int unit, std::string& line)
{
    std::string_view view;
    const int status = ReadLineView(unit, view);
    if (status == 0) line.assign(view);
    return status;
}

std::size_t PeekLines(int unit, std::size_t count, std::vector<std::string_view>& lines)
{
    lines.clear();
    Unit* u = Find(unit);
    if (!u || !u->reading) return 0;
    std::size_t position = u->position;
    const std::string_view data(u->data);
    while (lines.size() < count && position < data.size()) {
        std::size_t end = data.find('\n', position);
        const std::size_t next = end == std::string_view::npos ? data.size() : end + 1;
        if (end == std::string_view::npos) end = data.size();
        std::size_t length = end - position;
        if (length > 0 && data[position + length - 1] == '\r') --length;
        lines.push_back(data.substr(position, length));
        position = next;
    }
    return lines.size();
}

void SkipLines(int unit, std::size_t count)
{
    std::string_view ignored;
    for (std::size_t i = 0; i < count; ++i)
        if (ReadLineView(unit, ignored) != 0) return;
}

void BackspaceUnit(int unit)
{
    Unit* u = Find(unit);
    if (!u || !u->reading || u->position == 0) return;
    // Find the start of the line that ends just before the current position.
    std::size_t p = u->position;
    if (p > 0 && (p == u->data.size() && u->data.back() != '\n')) {
        // the last line had no line end
    } else {
        --p;  // the line end of the line read last
    }
    while (p > 0 && u->data[p - 1] != '\n') --p;
    u->position = p;
}

void RewindUnit(int unit)
{
    Unit* u = Find(unit);
    if (!u || u->standard) return;
    if (u->reading) {
        u->position = 0;
        return;
    }
    if (!u->file) return;
    std::fflush(u->file);
    std::rewind(u->file);
    if (u->mode == OpenMode::Scratch || u->mode == OpenMode::WriteReplace || u->mode == OpenMode::Append) {
        if (u->mode != OpenMode::Scratch) {
            std::fclose(u->file);
            u->file = std::fopen(u->path.c_str(), "rb");
            if (!u->file) return;
        }
        LoadFile(u->file, u->data);
        u->reading = true;
        u->position = 0;
    }
}

void WriteText(int unit, std::string_view text)
{
    Unit* u = Find(unit);
    if (!u || !u->file || u->file == stdin) return;
    if (u->reading) return;
    std::fwrite(text.data(), 1, text.size(), u->file);
}

void WriteLine(int unit, std::string_view text)
{
    Unit* u = Find(unit);
    if (!u || !u->file || u->file == stdin || u->reading) return;
    std::fwrite(text.data(), 1, text.size(), u->file);
    std::fputc('\n', u->file);
}

bool FlushUnit(int unit)
{
    Unit* u = Find(unit);
    if (!u) return false;
    if (!u->file) return true;
    if (std::fflush(u->file) != 0) return false;
    if (!u->standard) ::fsync(::fileno(u->file));
    return true;
}

int ReadDirect(int unit, long record, void* buffer, std::size_t bytes)
{
    Unit* u = Find(unit);
    if (!u || !u->file || u->recordLength == 0 || record < 1) return kReadError;
    if (bytes > u->recordLength) bytes = u->recordLength;
    if (std::fseek(u->file, (record - 1) * static_cast<long>(u->recordLength), SEEK_SET) != 0) return kReadError;
    const std::size_t n = std::fread(buffer, 1, bytes, u->file);
    if (n < bytes) return std::feof(u->file) ? kEndOfFile : kReadError;
    return 0;
}

int WriteDirect(int unit, long record, const void* buffer, std::size_t bytes)
{
    Unit* u = Find(unit);
    if (!u || !u->file || u->recordLength == 0 || record < 1) return kReadError;
    std::vector<char> full(u->recordLength, '\0');
    std::memcpy(full.data(), buffer, std::min(bytes, u->recordLength));
    if (std::fseek(u->file, (record - 1) * static_cast<long>(u->recordLength), SEEK_SET) != 0) return kReadError;
    if (std::fwrite(full.data(), 1, full.size(), u->file) != full.size()) return kReadError;
    return 0;
}
