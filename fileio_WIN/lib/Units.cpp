#include "fileio_WIN/Units.h"

#include "fileio_WIN/Dialogue.h"
#include "fileio_WIN/Memory.h"
#include "fileio_WIN/Text.h"
#include "platform/PictureFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdio_ext.h>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <random>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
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
    bool overlong = false;  // standard input gave a line past kLongestLine: nothing more is read
    std::FILE* file = nullptr;
    std::size_t recordLength = 0;
    // An output whose failures end the program (not the console, not a scratch file).
    bool checked = false;
    // A staged output is written to a temporary file beside finalPath and renamed onto it
    // when closed successfully; an anonymous one has no name until then, so a killed run
    // leaves nothing behind.
    std::string finalPath;
    std::string temporaryPath;  // empty for an anonymous temporary
    std::string failureMessage;
    // A failure gives the output up and returns (ReturnOnWriteFailure).
    bool failureReturns = false;
    // The length of the finished part of a staged report (KeepWritten); -1 when none is.
    long long keptLength = -1;
    std::string keptHolds;  // what that part holds, as the screen is told
    // The output was allowed to replace an input of the run when it was opened (OpenWriteOver).
    bool replacesInput = false;
    // Opened while an OutputGroup was open: held at its close, given up with the group.
    bool grouped = false;
};

// A file as the system knows it. The birth time tells a file from a later one that was given
// the number of a deleted file (0 where the file system keeps none).
struct FileIdentity {
    unsigned long long device = 0, inode = 0;
    long long bornSeconds = 0;
    unsigned bornNanoseconds = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

bool IdentityOf(const std::string& path, FileIdentity& identity)
{
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_INO | STATX_BTIME, &st) != 0) return false;
    identity.device = (static_cast<unsigned long long>(st.stx_dev_major) << 32) | st.stx_dev_minor;
    identity.inode = st.stx_ino;
    if (st.stx_mask & STATX_BTIME) {
        identity.bornSeconds = st.stx_btime.tv_sec;
        identity.bornNanoseconds = st.stx_btime.tv_nsec;
    }
    return true;
}

struct UnitTable {
    std::map<int, std::unique_ptr<Unit>> units;
    std::set<FileIdentity> inputs;
    // The open OutputGroup: its outputs closed complete, in the order closed.
    bool grouping = false;
    bool keepReplaced = false;
    std::vector<std::unique_ptr<Unit>> held;

    // A process that ends without the common end still commits what it wrote; nothing is
    // reported from here.
    ~UnitTable();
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
    FileIdentity identity;
    if (IdentityOf(path, identity)) Table().inputs.insert(identity);
}

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name in the directory of `target` that no file has yet: ".NAME.XXXXXX".
std::string TemporaryNameBeside(const std::string& target)
{
    static std::mt19937_64 generator{std::random_device{}() ^ static_cast<unsigned long long>(::getpid())};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = DirectoryOf(target) + "/." + BaseOf(target) + ".";
    for (int i = 0; i < 6; ++i) name += letters[generator() % (sizeof letters - 1)];
    return name;
}

mode_t CreationMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// Where an output of this name is committed and with which permissions; false when it is
// written in place (a device, a FIFO, a dangling link: anything but a regular file or a new name).
bool StagedTarget(const std::string& path, std::string& target, mode_t& mode)
{
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        if (errno != ENOENT) return false;
        target = path;
        mode = CreationMode();
        return true;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (S_ISLNK(link.st_mode)) {
        // The link stays; the file it leads to is replaced.
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved) return false;
        target = resolved;
        std::free(resolved);
    } else {
        target = path;
    }
    mode = st.st_mode & 07777;
    return true;
}

// Opens the temporary file of a staged output. Returns 0 or an errno value.
int OpenStaged(Unit& u, const std::string& target, mode_t mode)
{
    const std::string directory = DirectoryOf(target);
    int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    std::string named;
    if (fd < 0) {
        // The file system has no anonymous files: a hidden name that is removed at every end
        // the program sees.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            named = TemporaryNameBeside(target);
            fd = ::open(named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) return errno ? errno : EIO;
    }
    if (::fchmod(fd, mode) != 0) {
        // Permissions another owner's file had cannot always be given; the contents matter more.
    }
    u.file = ::fdopen(fd, "w+b");
    if (!u.file) {
        const int error = errno ? errno : EIO;
        ::close(fd);
        if (!named.empty()) ::unlink(named.c_str());
        return error;
    }
    u.finalPath = target;
    u.temporaryPath = named;
    return 0;
}

// Opens a new output of that name as a staged one where it is (or will be) a regular file;
// otherwise leaves the unit without a file, to be written in place. Returns 0 or an errno value.
int OpenStagedIfFile(Unit& u, const std::string& path)
{
    std::string target;
    mode_t permissions = 0;
    if (!StagedTarget(path, target, permissions)) return 0;
    u.replacesInput = IsProgramInput(target);
    const int status = OpenStaged(u, target, permissions);
    // A directory that takes no new file may still hold a writable file of that name.
    if (status != 0 && ::access(path.c_str(), W_OK) != 0) return status;
    return 0;
}

// Closes a staged output without committing it: the previous file of that name stays.
void DiscardStaged(Unit& u)
{
    if (u.file) std::fclose(u.file);
    u.file = nullptr;
    if (!u.temporaryPath.empty()) ::unlink(u.temporaryPath.c_str());
    u.temporaryPath.clear();
    u.finalPath.clear();
}

// Writes out what is buffered and makes it durable; false when the data did not reach the disk.
bool Settle(Unit& u, bool toDisk)
{
    if (!u.file) return true;
    if (std::fflush(u.file) != 0 || std::ferror(u.file)) return false;
    // A device or a FIFO has nothing to sync; a file that cannot be synced has lost data.
    if (toDisk && ::fsync(::fileno(u.file)) != 0 && errno != EINVAL && errno != EROFS) return false;
    return true;
}

// Puts a staged output in place under its name. False (and nothing changed) on failure.
bool CommitStaged(Unit& u)
{
    if (!Settle(u, true)) return false;
    std::string named = u.temporaryPath;
    if (named.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(::fileno(u.file));
        for (int attempt = 0; attempt < 100; ++attempt) {
            named = TemporaryNameBeside(u.finalPath);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
            if (errno != EEXIST) return false;
            named.clear();
        }
        if (named.empty()) return false;
        u.temporaryPath = named;
    }
    const bool closed = std::fclose(u.file) == 0;
    u.file = nullptr;
    if (!closed || ::rename(named.c_str(), u.finalPath.c_str()) != 0) {
        ::unlink(named.c_str());
        u.temporaryPath.clear();
        return false;
    }
    u.temporaryPath.clear();
    u.finalPath.clear();
    return true;
}

std::string FailureMessage(const Unit& u)
{
    return u.failureMessage.empty() ? "Error writing file " + u.path : u.failureMessage;
}

// Puts the finished part of a staged report in place: the buffered rest is dropped unwritten
// and the file cut at the mark. False (the report given up) when that cannot be done.
bool CommitKeptPart(Unit& u)
{
    // A report never replaces a file the run has read.
    if (IsProgramInput(u.finalPath)) return false;
    __fpurge(u.file);
    if (::ftruncate(::fileno(u.file), static_cast<off_t>(u.keptLength)) != 0) return false;
    return CommitStaged(u);
}

// Closes the unit's file without committing it (unless `keepFinished` and a finished part was
// marked), and forgets the unit.
void Forget(int unit, bool keepFinished = false)
{
    auto& units = Table().units;
    auto it = units.find(unit);
    if (it == units.end()) return;
    Unit& u = *it->second;
    std::string kept;
    if (!u.finalPath.empty()) {
        if (keepFinished && u.keptLength >= 0 && u.file && CommitKeptPart(u))
            kept = " " + u.path + " keeps " + u.keptHolds;
        else
            DiscardStaged(u);
    } else if (u.file && !u.standard) {
        std::fclose(u.file);
    }
    units.erase(it);
    // A report cut short must not pass for a complete one.
    if (!kept.empty()) WriteLine(kScreenUnit, kept);
}

// A checked output that could not be written: its temporary goes, the previous file of that
// name stays, and the program ends with the unit's message (unless an end is under way).
bool failuresStop = true;

// An output opened before the inputs were read may bear the name of one of them: it is not
// put in place.
bool ReplacesLaterInput(const Unit& u)
{
    return !u.finalPath.empty() && !u.replacesInput && IsProgramInput(u.finalPath);
}

std::string ReplacesInputMessage(const Unit& u)
{
    return "Output file " + u.path + " is an input of this run: it is not replaced";
}

void Fail(int unit, const std::string& reason = {})
{
    Unit* u = Table().units.count(unit) ? Table().units[unit].get() : nullptr;
    const std::string message = !reason.empty() ? reason : u ? FailureMessage(*u) : std::string("Error writing file");
    const bool returns = u && u->failureReturns;
    Forget(unit);
    if (failuresStop && !returns && std::uncaught_exceptions() == 0) ErrorStop(message);
}

// The length of a line without the carriage returns at its end.
std::size_t WithoutCarriageReturns(std::string_view line)
{
    std::size_t length = line.size();
    while (length > 0 && line[length - 1] == '\r') --length;
    return length;
}

// Opens a file for reading without blocking on a FIFO and refuses anything but a regular
// file. Returns the descriptor, or -1 with the status in `status`.
int OpenRegular(const std::string& path, int flags, int& status)
{
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        status = errno ? errno : EIO;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        status = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
        ::close(fd);
        return -1;
    }
    const int current = ::fcntl(fd, F_GETFL);
    if (current >= 0) ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
    status = 0;
    return fd;
}

// The status of a name that does not exist as given: "no such file" only when no path
// component stood in the way (a directory that cannot be searched is another failure).
int MissingStatus(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return 0;
    return errno == ENOENT || errno == ENOTDIR ? ENOENT : errno;
}

}  // namespace

namespace {
void CloseAll(bool stopOnFailure);
}

UnitTable::~UnitTable()
{
    try {
        CloseAll(false);
    } catch (...) {
        DiscardOpenOutputs();
    }
}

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

namespace {

// Opens an input as ReadOld does: the name as given, else one that differs only in letter
// case; a regular file only. Returns 0 with the descriptor, the name it was found under, its
// size and its identity, or the open status.
int OpenInput(const std::string& path, int& fd, std::string& actual, std::size_t& size, FileIdentity& identity)
{
    actual = path;
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Not there under this name, or not to be opened: the search for another letter case
        // and the statuses of a missing or unreadable name.
        actual = ResolveExistingPath(path);
        if (actual.empty()) {
            const int missing = MissingStatus(path);
            return missing ? missing : ENOENT;
        }
        int status = 0;
        fd = OpenRegular(actual, O_RDONLY, status);
        if (fd < 0) return status;
    }
    // One query gives the kind, the size and the identity (a FIFO was opened without waiting
    // for a writer, and is refused here).
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_SIZE | STATX_INO | STATX_BTIME, &st) != 0 ||
        !S_ISREG(st.stx_mode)) {
        const bool folder = S_ISDIR(st.stx_mode);
        ::close(fd);
        return folder ? EISDIR : kNotRegularFile;
    }
    identity.device = (static_cast<unsigned long long>(st.stx_dev_major) << 32) | st.stx_dev_minor;
    identity.inode = st.stx_ino;
    if (st.stx_mask & STATX_BTIME) {
        identity.bornSeconds = st.stx_btime.tv_sec;
        identity.bornNanoseconds = st.stx_btime.tv_nsec;
    }
    size = static_cast<std::size_t>(st.stx_size);
    return 0;
}

// Reads the open input to its end into `data` (`capacity` bytes, `size` already used), growing
// it through `grow(newCapacity)` when the file is longer than its size said; closes it. The room
// is one byte more than the size, so that a read short of it is the end. False on a read error.
template <class Grow>
bool ReadToEnd(int fd, char*& data, std::size_t& capacity, std::size_t& size, std::size_t expected, Grow&& grow)
{
    bool ok = true;
    while (true) {
        const ssize_t n = ::read(fd, data + size, capacity - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
        if (size == capacity) {
            grow(2 * capacity);  // the file grew since its size was asked
        } else if (size >= expected) {
            break;  // all that the size promised
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

int OpenUnit(int unit, const std::string& path, OpenMode mode, std::size_t recordLength)
{
    if (IsUnitOpen(unit) && Table().units.count(unit)) CloseUnit(unit);
    auto u = std::make_unique<Unit>();
    u->path = path;
    u->mode = mode;
    u->recordLength = recordLength;
    const bool console = unit == kKeyboardUnit || unit == kScreenUnit;
    switch (mode) {
    case OpenMode::ReadOld: {
        // Read whole after one open and one status query. The text is copied in from a small
        // buffer: reading straight into it would first clear it, and for a file of megabytes
        // (a large configuration) the clearing costs more than the copy.
        int fd = -1;
        std::size_t size = 0;
        FileIdentity identity;
        std::string actual;
        if (const int status = OpenInput(path, fd, actual, size, identity); status != 0) return status;
        std::string& text = u->data;
        char buffer[1 << 16];
        bool ok = true;
        try {
            text.reserve(size);
            while (true) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    ok = n == 0;
                    break;
                }
                text.append(buffer, static_cast<std::size_t>(n));
            }
        } catch (const std::bad_alloc&) {
            ::close(fd);
            std::string().swap(text);
            StopNoMemoryToRead(path, size);
        }
        ::close(fd);
        if (!ok) return EIO;
        u->path = actual;
        u->reading = true;
        Table().inputs.insert(identity);
        break;
    }
    case OpenMode::WriteReplace:
    case OpenMode::Append: {
        if (mode == OpenMode::WriteReplace && !console)
            if (const int status = OpenStagedIfFile(*u, path); status != 0) return status;
        if (!u->file) {
            std::FILE* f = std::fopen(path.c_str(), mode == OpenMode::Append ? "ab" : "wb");
            if (!f) return errno ? errno : EIO;
            u->file = f;
        }
        u->checked = !console;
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
            if (!console)
                if (const int status = OpenStagedIfFile(*u, path); status != 0) return status;
            f = u->file ? u->file : std::fopen(path.c_str(), "w+b");
        } else {
            if (mode == OpenMode::DirectOld) {
                actual = ResolveExistingPath(path);
                if (actual.empty()) {
                    const int missing = MissingStatus(path);
                    return missing ? missing : ENOENT;
                }
            }
            int status = 0;
            int fd = OpenRegular(actual, O_RDWR, status);
            if (fd < 0 && status == EACCES && mode == OpenMode::DirectOld) fd = OpenRegular(actual, O_RDONLY, status);
            if (fd >= 0) {
                struct stat st {};
                ::fstat(fd, &st);
                f = ::fdopen(fd, (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY ? "rb" : "r+b");
                if (!f) ::close(fd);
            } else if (mode == OpenMode::DirectCreate && status == ENOENT) {
                f = std::fopen(path.c_str(), "w+b");
            } else {
                return status;
            }
        }
        if (!f) return errno ? errno : EIO;
        // Unbuffered: another unit on the same file must see every record as written.
        std::setvbuf(f, nullptr, _IONBF, 0);
        u->file = f;
        u->path = actual;
        u->checked = !console;
        if (mode == OpenMode::DirectOld) RememberInput(actual);
        break;
    }
    }
    u->grouped = u->checked && Table().grouping;
    Table().units[unit] = std::move(u);
    return 0;
}

int WholeFile::Load(const std::string& path)
{
    size_ = 0;
    int fd = -1;
    std::size_t fileSize = 0;
    FileIdentity identity;
    if (const int status = OpenInput(path, fd, path_, fileSize, identity); status != 0) return status;
    if (capacity_ < fileSize + 1) {
        data_.reset();
        capacity_ = 0;
        try {
            data_.reset(new char[fileSize + 1]);
        } catch (const std::bad_alloc&) {
            ::close(fd);
            StopNoMemoryToRead(path, fileSize);
        }
        capacity_ = fileSize + 1;
    }
    char* data = data_.get();
    bool ok = false;
    try {
        ok = ReadToEnd(fd, data, capacity_, size_, fileSize, [&](std::size_t larger) {
            std::unique_ptr<char[]> grown(new char[larger]);
            std::memcpy(grown.get(), data_.get(), size_);
            data_ = std::move(grown);
            data = data_.get();
            capacity_ = larger;
        });
    } catch (const std::bad_alloc&) {
        ::close(fd);
        StopNoMemoryToRead(path, size_);
    }
    if (!ok) {
        size_ = 0;
        return EIO;
    }
    Table().inputs.insert(identity);
    return 0;
}

void StopOverlongLine(const std::string& path, std::string_view text, std::size_t lineStart)
{
    const auto number = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(lineStart), '\n');
    ErrorStop(OverlongLineMessage(path, static_cast<long long>(number)));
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
    if (deleteFile) {
        const std::string path = u.finalPath.empty() ? u.path : std::string();
        Forget(unit);
        if (!path.empty()) std::remove(path.c_str());
        return true;
    }
    if (ReplacesLaterInput(u)) {
        Fail(unit, ReplacesInputMessage(u));
        return false;
    }
    bool ok = true;
    if (!u.finalPath.empty() && u.grouped) {
        ok = Settle(u, true);
        if (ok) {
            Table().held.push_back(std::move(it->second));
            units.erase(it);
            return true;
        }
    } else if (!u.finalPath.empty()) {
        ok = CommitStaged(u);
    } else if (u.file) {
        ok = !std::ferror(u.file);
        ok = std::fclose(u.file) == 0 && ok;
        u.file = nullptr;
    }
    if (!ok && u.checked) {
        Fail(unit);
        return false;
    }
    units.erase(it);
    return ok;
}

bool CloseOutput(int unit, std::string_view failureMessage)
{
    SetWriteFailureMessage(unit, failureMessage);
    return CloseUnit(unit);
}

void SetWriteFailureMessage(int unit, std::string_view message)
{
    auto& units = Table().units;
    auto it = units.find(unit);
    if (it != units.end()) it->second->failureMessage = std::string(message);
}

namespace {
void CloseAll(bool stopOnFailure)
{
    auto& units = Table().units;
    const bool saved = failuresStop;
    failuresStop = stopOnFailure;
    try {
        // Every output is written out first, so that a failing one ends the run before any
        // other is put in place.
        std::vector<int> checked;
        for (auto& [number, u] : units)
            if (u->checked) checked.push_back(number);
        for (int number : checked) {
            auto it = units.find(number);
            if (it == units.end()) continue;
            if (ReplacesLaterInput(*it->second)) Fail(number, ReplacesInputMessage(*it->second));
            else if (!Settle(*it->second, !it->second->finalPath.empty())) Fail(number);
        }
        while (!units.empty()) {
            auto it = units.begin();
            if (it->second->standard) {
                std::fflush(it->second->file);
                units.erase(it);
            } else {
                CloseUnit(it->first);
            }
        }
    } catch (...) {
        failuresStop = saved;
        throw;
    }
    failuresStop = saved;
    std::fflush(stdout);
}
}  // namespace

void CloseAllUnits() { CloseAll(true); }

namespace {
void DiscardHeld()
{
    for (auto& u : Table().held) DiscardStaged(*u);
    Table().held.clear();
}

// Puts a held output in place, the file it replaces kept as NAME~ when asked; false with the
// message when it cannot be.
bool CommitHeld(Unit& u, bool keepReplaced, std::string& message)
{
    if (ReplacesLaterInput(u)) {
        message = ReplacesInputMessage(u);
        return false;
    }
    const std::string backup = u.finalPath + "~";
    struct stat st {};
    const bool keep = keepReplaced && ::lstat(u.finalPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // The kept copy takes the name NAME~: a file of that name the run has read stays.
    if (keep && IsProgramInput(backup)) {
        message = "Output file " + u.path + "~ is an input of this run: it is not replaced";
        return false;
    }
    if (keep && ::rename(u.finalPath.c_str(), backup.c_str()) != 0) {
        message = "Cannot keep the previous " + u.path + " as " + backup + ": " + std::strerror(errno);
        return false;
    }
    if (CommitStaged(u)) return true;
    if (keep) ::rename(backup.c_str(), u.finalPath.c_str());
    message = FailureMessage(u);
    return false;
}
}  // namespace

OutputGroup::OutputGroup(bool keepReplaced)
{
    // A second group would end the first one's holding when it ends.
    if (Table().grouping) throw std::logic_error("An output group is already open");
    Table().grouping = true;
    Table().keepReplaced = keepReplaced;
}

OutputGroup::~OutputGroup()
{
    Discard();
    Table().grouping = false;
    Table().keepReplaced = false;
}

void OutputGroup::Commit()
{
    auto& table = Table();
    std::string message;
    for (auto& u : table.held)
        if (message.empty()) CommitHeld(*u, table.keepReplaced, message);
    DiscardHeld();
    if (!message.empty() && std::uncaught_exceptions() == 0) ErrorStop(message);
}

void OutputGroup::Discard()
{
    DiscardHeld();
    std::vector<int> open;
    for (const auto& [number, u] : Table().units)
        if (u->grouped) open.push_back(number);
    for (int number : open) Forget(number);
}

void DiscardOpenOutputs()
{
    DiscardHeld();
    auto& units = Table().units;
    while (!units.empty()) {
        auto it = units.begin();
        if (it->second->standard) {
            std::fflush(it->second->file);
            units.erase(it);
        } else {
            Forget(it->first, true);
        }
    }
    std::fflush(stdout);
}

void ReturnOnWriteFailure(int unit)
{
    Unit* u = Find(unit);
    if (u && !u->standard) u->failureReturns = true;
}

void KeepWritten(int unit, std::string_view holds)
{
    Unit* u = Find(unit);
    if (!u || u->standard || u->finalPath.empty() || !u->file) return;
    if (!Settle(*u, false)) {
        Fail(unit);
        return;
    }
    const off_t length = ::lseek(::fileno(u->file), 0, SEEK_CUR);
    if (length < 0) return;
    u->keptLength = static_cast<long long>(length);
    u->keptHolds = std::string(holds);
}

void KeepWritten(int unit, int finished, int sets) { KeepWritten(unit, ResultsOfSets(finished, sets)); }

std::string ResultsOfSets(int finished, int sets)
{
    if (finished >= sets) return sets == 1 ? "the results of its one set" : "the results of all " + std::to_string(sets) + " sets";
    return "the results of " + std::to_string(finished) + " of the " + std::to_string(sets) + " sets";
}

std::string UnitPath(int unit)
{
    Unit* u = Find(unit);
    return u ? u->path : std::string();
}

bool IsProgramInput(const std::string& path)
{
    FileIdentity identity;
    return IdentityOf(path, identity) && Table().inputs.count(identity) != 0;
}

void ReleaseInput(const std::string& path)
{
    FileIdentity identity;
    const std::string existing = ResolveExistingPath(path);
    if (!existing.empty() && IdentityOf(existing, identity)) Table().inputs.erase(identity);
}

namespace {
// Hardcopy pictures are put in place by the graphics layer, which sits below this library: it
// asks here which files the run has read, so that a picture never replaces one.
[[maybe_unused]] const bool kPicturesAskForInputs = (SetRunInputQuery(IsProgramInput), true);
}  // namespace

int ReadLineView(int unit, std::string_view& line)
{
    Unit* u = Find(unit);
    if (!u) return kReadError;
    if (u->standard) {
        if (u->file != stdin) return kReadError;
        std::fflush(stdout);
        u->keyboardLine.clear();
        if (u->overlong) return kEndOfFile;
        const InputLine read = ReadBoundedLine(stdin, u->keyboardLine);
        if (read == InputLine::End) return kEndOfFile;
        if (read == InputLine::Overlong) {
            u->overlong = true;
            ErrorStop(OverlongLineMessage("standard input", 0));
        }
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
    const std::size_t length = WithoutCarriageReturns(std::string_view(u->data).substr(start, end - start));
    if (length > kLongestLine) {
        const auto number = 1 + std::count(u->data.begin(), u->data.begin() + static_cast<std::ptrdiff_t>(start), '\n');
        ErrorStop(OverlongLineMessage(u->path, static_cast<long long>(number)));
    }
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
        lines.push_back(data.substr(position, WithoutCarriageReturns(data.substr(position, end - position))));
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
    if (u->checked && !Settle(*u, false)) {
        Fail(unit);
        return;
    }
    std::fflush(u->file);
    std::rewind(u->file);
    if (u->mode == OpenMode::Scratch || u->mode == OpenMode::WriteReplace || u->mode == OpenMode::Append) {
        // A staged output is read back through its own temporary, which is still put in
        // place when the unit is closed.
        if (u->mode != OpenMode::Scratch && u->finalPath.empty()) {
            std::fclose(u->file);
            u->file = std::fopen(u->path.c_str(), "rb");
            if (!u->file) return;
        }
        LoadFile(u->file, u->data);
        u->reading = true;
        u->position = 0;
    }
}

namespace {
void Put(int unit, Unit& u, std::string_view text, bool endLine)
{
    bool ok = std::fwrite(text.data(), 1, text.size(), u.file) == text.size();
    if (endLine) ok = std::fputc('\n', u.file) != EOF && ok;
    if (!ok && u.checked) Fail(unit);
}
}  // namespace

void WriteText(int unit, std::string_view text)
{
    Unit* u = Find(unit);
    if (!u || !u->file || u->file == stdin || u->reading) return;
    Put(unit, *u, text, false);
}

void WriteLine(int unit, std::string_view text)
{
    Unit* u = Find(unit);
    if (!u || !u->file || u->file == stdin || u->reading) return;
    Put(unit, *u, text, true);
}

bool FlushUnit(int unit)
{
    Unit* u = Find(unit);
    if (!u) return false;
    if (!u->file) return true;
    if (u->standard) return std::fflush(u->file) == 0;
    // Handing the data to the system is enough here; only a commit waits for the disk.
    if (!Settle(*u, false)) {
        if (u->checked) Fail(unit);
        return false;
    }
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
    if (std::fwrite(full.data(), 1, full.size(), u->file) != full.size()) {
        if (u->checked) Fail(unit);
        return kReadError;
    }
    return 0;
}
