#include "platform/PictureFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kPrivateStem = "hvzp-picture-";
constexpr int kMostLinks = 40;  // as the system's own limit on links followed

std::string Reason(int error) { return std::strerror(error); }

RunInputQuery gRunInput = nullptr;

// The refusal every output of the suite gives a file the run has read; empty when the file
// may take the picture.
std::string InputRefusal(const std::string& name)
{
    if (gRunInput == nullptr || !gRunInput(name)) return {};
    return "Output file " + name + " is an input of this run: it is not replaced";
}

// The private files being drawn, as a stopping signal's handler can remove them: the folder's
// descriptor and the file's name in it, published by `state` (0 free, 1 being changed, 2 set).
struct StagedName {
    std::atomic<int> state{0};
    int folder = -1;
    char stem[128] = {};
    char extension[16] = {};
};
constexpr int kStagedNames = 32;
StagedName gStaged[kStagedNames];

std::size_t Length(const char* text)
{
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

// Async-signal-safe: removes the private file and its page files ("stem_0000.ext", ...).
void RemoveStaged(const StagedName& staged)
{
    char name[sizeof staged.stem + sizeof staged.extension + 8];
    const std::size_t stem = Length(staged.stem), extension = Length(staged.extension);
    std::memcpy(name, staged.stem, stem);
    std::memcpy(name + stem, staged.extension, extension + 1);
    ::unlinkat(staged.folder, name, 0);
    for (int page = 0; page <= 9999; ++page) {
        char* p = name + stem;
        *p++ = '_';
        for (int divisor = 1000; divisor > 0; divisor /= 10) *p++ = static_cast<char>('0' + page / divisor % 10);
        std::memcpy(p, staged.extension, extension + 1);
        if (::unlinkat(staged.folder, name, 0) != 0) break;
    }
}

void StopHandler(int signal)
{
    const int saved = errno;
    for (StagedName& staged : gStaged)
        if (staged.state.load() == 2) RemoveStaged(staged);
    errno = saved;
    // The handler was reset on entry: the signal, raised again, ends the program as it would have.
    ::raise(signal);
}

// A program stopped by one of these signals while a picture is drawn leaves no private file.
// A signal the program handles or ignores itself is left to it.
void InstallStopHandlers()
{
    static const bool installed = [] {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
            struct sigaction action {};
            action.sa_handler = StopHandler;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND;
            ::sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
}

int Publish(int folder, std::string_view name, std::string_view extension)
{
    const std::string_view stem = name.substr(0, name.size() - extension.size());
    if (stem.size() >= sizeof StagedName::stem || extension.size() >= sizeof StagedName::extension) return -1;
    for (int slot = 0; slot < kStagedNames; ++slot) {
        int expected = 0;
        StagedName& staged = gStaged[slot];
        if (!staged.state.compare_exchange_strong(expected, 1)) continue;
        staged.folder = folder;
        std::memcpy(staged.stem, stem.data(), stem.size());
        staged.stem[stem.size()] = '\0';
        std::memcpy(staged.extension, extension.data(), extension.size());
        staged.extension[extension.size()] = '\0';
        staged.state.store(2);
        return slot;
    }
    return -1;
}

void Withdraw(int slot)
{
    if (slot >= 0) gStaged[slot].state.store(0);
}

// The part of a name from its last dot, when the dot is in the last component.
std::string ExtensionOf(std::string_view name)
{
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)
               ? std::string(name.substr(dot))
               : std::string();
}

bool Exists(const std::string& name)
{
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0;
}

// Writes the whole of `from` into `to`, which is opened as it is (a device stays a device).
int CopyInto(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    std::vector<char> buffer(1 << 16);
    while (error == 0) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        for (ssize_t done = 0; done < got && error == 0;) {
            const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) error = errno;
            else done += put;
        }
    }
    ::close(in);
    if (::close(out) != 0 && error == 0) error = errno;
    return error;
}

// The file a chain of links ends at (the name itself when it is no link).
std::string LinkEnd(const std::string& name)
{
    fs::path path = name;
    std::error_code error;
    for (int i = 0; i < kMostLinks && fs::is_symlink(path, error); ++i) {
        const fs::path target = fs::read_symlink(path, error);
        if (error) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path.string();
}
}  // namespace

RunInputQuery SetRunInputQuery(RunInputQuery query) { return std::exchange(gRunInput, query); }

PictureFile::~PictureFile() { Discard(); }

PictureFile::PictureFile(PictureFile&& other) noexcept
    : target_(std::move(other.target_)), drawing_(std::exchange(other.drawing_, {})),
      extension_(std::move(other.extension_)), slot_(std::exchange(other.slot_, -1)),
      error_(std::move(other.error_)), folder_(std::exchange(other.folder_, -1))
{
}

PictureFile& PictureFile::operator=(PictureFile&& other) noexcept
{
    if (this != &other) {
        Discard();
        target_ = std::move(other.target_);
        drawing_ = std::exchange(other.drawing_, {});
        extension_ = std::move(other.extension_);
        error_ = std::move(other.error_);
        folder_ = std::exchange(other.folder_, -1);
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

bool PictureFile::Begin(std::string_view target, std::string_view libraryExtension)
{
    Discard();
    InstallStopHandlers();
    target_ = std::string(target);
    error_ = InputRefusal(target_);
    if (!error_.empty()) return false;
    const auto slash = target_.find_last_of('/');
    extension_ = libraryExtension.empty() ? ExtensionOf(target_) : std::string(libraryExtension);
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);

    folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        error_ = "Cannot create the picture file " + target_ + " (" + Reason(errno) + ")";
        return false;
    }
    // The folder through its descriptor: a path with no dot of its own.
    std::string prefix = "/proc/self/fd/" + std::to_string(folder_) + "/";
    if (::access(prefix.c_str(), W_OK | X_OK) != 0) prefix = folder + "/";
    std::string name = prefix + std::string(kPrivateStem) + "XXXXXX" + extension_;
    const int fd = ::mkstemps(name.data(), static_cast<int>(extension_.size()));
    if (fd < 0) {
        error_ = "Cannot create the picture file " + target_ + " (" + Reason(errno) + ")";
        ::close(folder_);
        folder_ = -1;
        return false;
    }
    // The picture gets the permissions a newly created file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    drawing_ = name;
    slot_ = Publish(folder_, std::string_view(name).substr(name.find_last_of('/') + 1), extension_);
    return true;
}

std::string PictureFile::PageName(std::string_view stem, int page, std::string_view extension)
{
    char number[16];
    std::snprintf(number, sizeof number, "_%04d", page);
    return std::string(stem) + number + std::string(extension);
}

std::string PictureFile::PageFileName(std::string_view target, int page)
{
    const std::string extension = ExtensionOf(target);
    return PageName(target.substr(0, target.size() - extension.size()), page, extension);
}

int PictureFile::PageFiles() const
{
    if (drawing_.empty()) return 0;
    const std::string stem = drawing_.substr(0, drawing_.size() - extension_.size());
    int pages = 0;
    while (Exists(PageName(stem, pages, extension_))) ++pages;
    return pages;
}

bool PictureFile::Put(const std::string& from, const std::string& to)
{
    int error = 0;
    struct stat st;
    if (::stat(to.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // A device, or a link to one, is written in place; a folder cannot take a picture.
        error = S_ISDIR(st.st_mode) ? EISDIR : CopyInto(from, to);
    } else {
        const std::string destination = LinkEnd(to);
        if (::rename(from.c_str(), destination.c_str()) != 0) {
            error = errno;
            // The link's file lies on another file system.
            if (error == EXDEV) error = CopyInto(from, destination);
        }
    }
    if (error != 0) {
        error_ = "Error writing file " + to + " (" + Reason(error) + ")";
        return false;
    }
    return true;
}

bool PictureFile::Commit()
{
    if (drawing_.empty()) return error_.empty();
    const std::string drawingStem = drawing_.substr(0, drawing_.size() - extension_.size());
    std::vector<std::pair<std::string, std::string>> moves;  // from the private files to their names
    if (!Exists(PageName(drawingStem, 0, extension_))) {
        moves.emplace_back(drawing_, target_);
    } else {
        for (int page = 0; Exists(PageName(drawingStem, page, extension_)); ++page)
            moves.emplace_back(PageName(drawingStem, page, extension_), PageFileName(target_, page));
    }
    // Checked again, before anything moves: a page file has a name of its own, and the run may
    // have read a file while the picture was drawn.
    bool ok = std::all_of(moves.begin(), moves.end(), [&](const auto& move) {
        error_ = InputRefusal(move.second);
        return error_.empty();
    });
    for (std::size_t i = 0; ok && i < moves.size(); ++i) ok = Put(moves[i].first, moves[i].second);
    Discard();  // what was not moved: the empty private file of a paged picture, or a failure's rest
    return ok;
}

void PictureFile::Discard()
{
    Withdraw(std::exchange(slot_, -1));
    if (!drawing_.empty()) {
        // Every file whose name begins with the private file's unique stem is one of its pages.
        const fs::path stem = drawing_.substr(0, drawing_.size() - extension_.size());
        const std::string unique = stem.filename().string();
        std::error_code error;
        ::unlink(drawing_.c_str());
        for (const auto& entry : fs::directory_iterator(stem.parent_path(), error))
            if (entry.path().filename().string().starts_with(unique)) fs::remove(entry.path(), error);
        drawing_.clear();
    }
    if (folder_ >= 0) {
        ::close(folder_);
        folder_ = -1;
    }
}
