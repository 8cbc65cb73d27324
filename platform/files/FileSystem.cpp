#include "platform/files/FileSystem.h"

#include "platform/base/Exceptions.h"
#include "platform/files/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <new>

namespace {

std::size_t NameStart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Hidden, system, volume and directory entries are listed only when the mask asks for them;
// read-only and archive never keep an entry out (the rule of the toolkit this layer stands in for).
constexpr int faSpecial = faHidden | faSysFile | faVolumeID | faDirectory;

// The attributes of one entry, or -1 when it has gone since the directory listed it.
int EntryAttributes(int folder, const char* name)
{
    struct stat info {};
    // A symbolic link stands for what it points to; a dangling one is an entry of its own.
    if (::fstatat(folder, name, &info, 0) != 0 && ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    int attributes = S_ISDIR(info.st_mode) ? faDirectory : faArchive;
    if (::faccessat(folder, name, W_OK, AT_EACCESS) != 0)
        attributes |= faReadOnly;
    if (name[0] == '.')
        attributes |= faHidden;
    return attributes;
}

}  // namespace

std::string ExecutablePath()
{
    std::string path(256, '\0');
    for (;;) {
        const ssize_t got = ::readlink("/proc/self/exe", path.data(), path.size());
        if (got < 0)
            RaiseIo("/proc/self/exe", "cannot read the executable's path", errno);
        if (static_cast<std::size_t>(got) < path.size()) {
            path.resize(static_cast<std::size_t>(got));
            return path;
        }
        path.resize(path.size() * 2);  // the link may have been cut off: try a larger buffer
    }
}

std::string ExtractFilePath(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string ExtractFileName(const std::string& path) { return path.substr(NameStart(path)); }

std::string ExtractFileExt(const std::string& path)
{
    const std::size_t start = NameStart(path);
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos || dot < start ? std::string() : path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext)
{
    const std::size_t start = NameStart(path);
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start)
        return path + ext;
    return path.substr(0, dot) + ext;
}

namespace {

bool IdentityOf(const struct stat& info, TFileIdentity& identity)
{
    if (!S_ISREG(info.st_mode))
        return false;
    constexpr std::int64_t kNsPerSecond = 1'000'000'000;
    identity.Device = static_cast<std::uint64_t>(info.st_dev);
    identity.Inode = static_cast<std::uint64_t>(info.st_ino);
    identity.Size = static_cast<std::int64_t>(info.st_size);
    identity.ModifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * kNsPerSecond + info.st_mtim.tv_nsec;
    identity.ChangedNs = static_cast<std::int64_t>(info.st_ctim.tv_sec) * kNsPerSecond + info.st_ctim.tv_nsec;
    return true;
}

}  // namespace

namespace {

[[noreturn]] void RaiseTooLarge(const std::string& path, std::uint64_t size, std::uint64_t maxBytes)
{
    throw EInOutError(path + ": cannot read: too large (" + std::to_string(size) + " bytes, at most " +
                      std::to_string(maxBytes) + ")");
}

// Every whole read: through the one descriptor opened, never the path again (which may name another
// file by then). The size is checked before anything is allocated, so a sparse file of terabytes
// costs nothing; a file that grows while it is read is followed to its new end, still within
// maxBytes, and one that shrinks is cut to what it held.
std::vector<std::uint8_t> ReadOpenFile(const TFileDescriptor& file, const std::string& path, std::uint64_t maxBytes,
                                       TReadIdentity& identity)
{
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        // Directories, pipes and devices have no whole content to read.
        const bool directory = S_ISDIR(info.st_mode);
        throw EInOutError(path + ": cannot read: " + (directory ? std::strerror(EISDIR) : "not a regular file"));
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > maxBytes)
        RaiseTooLarge(path, size, maxBytes);
    TFileIdentity opened;
    IdentityOf(info, opened);

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::uint64_t done = 0;
    std::uint8_t chunk[65536];
    for (;;) {
        // Straight into the buffer up to the size the file had when opened; beyond it (the file grew,
        // or the system gives it no size) through a chunk, so that the last look for more costs no copy.
        const bool inside = done < bytes.size();
        std::uint8_t* to = inside ? bytes.data() + done : chunk;
        const std::size_t room = inside ? bytes.size() - static_cast<std::size_t>(done) : sizeof chunk;
        const ssize_t got = ::read(file.Get(), to, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            RaiseIo(path, "cannot read", errno);
        if (got == 0)
            break;
        if (!inside) {
            if (static_cast<std::uint64_t>(got) > maxBytes - done)
                RaiseTooLarge(path, done + static_cast<std::uint64_t>(got), maxBytes);
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        done += static_cast<std::uint64_t>(got);
    }
    bytes.resize(static_cast<std::size_t>(done));  // it shrank while it was read

    TFileIdentity read;
    identity.Known = DescriptorIdentity(file.Get(), read);
    identity.Opened = opened;
    identity.Read = read;
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes)
{
    TReadIdentity identity;
    return ReadWholeFile(path, identity, maxBytes);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, TReadIdentity& identity, std::uint64_t maxBytes)
{
    identity = TReadIdentity();
    // O_NONBLOCK keeps a pipe of that name from waiting for a writer; regular files ignore it.
    const TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file)
        RaiseIo(path, "cannot open", errno);
    try {
        return ReadOpenFile(file, path, maxBytes, identity);
    } catch (const std::bad_alloc&) {
        RaiseIo(path, "cannot read", ENOMEM);
    }
}

bool FileIdentity(const std::string& path, TFileIdentity& identity)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && IdentityOf(info, identity);
}

bool DescriptorIdentity(int fd, TFileIdentity& identity)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && IdentityOf(info, identity);
}

std::int64_t FileClockNow()
{
    // The kernel stamps file changes from its coarse real-time clock; reading the same clock makes
    // "changed before now" mean "changed in an earlier tick".
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool RenameFileNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system refuses the flag. A hard link fails with EEXIST when the target name is taken,
    // so link then unlink cannot replace a file either (it cannot move directories; those stay put).
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());  // take the new name away again: the file keeps its old one only
        errno = error;
        return false;
    }
    return true;
}

struct TDirectorySearch::State {
    DIR* directory = nullptr;  // null once the search has run out
    std::string pattern;
    int attributeMask = 0;

    void Close()
    {
        if (directory != nullptr)
            ::closedir(directory);
        directory = nullptr;
    }
};

TDirectorySearch::TDirectorySearch(const std::string& folder, const std::string& pattern, int attributeMask)
    : state_(std::make_unique<State>())
{
    state_->directory = ::opendir(folder.empty() ? "." : folder.c_str());
    state_->pattern = pattern;
    state_->attributeMask = attributeMask;
}

TDirectorySearch::~TDirectorySearch() { state_->Close(); }

bool TDirectorySearch::Next(TSearchRec& entry)
{
    while (state_->directory != nullptr) {
        const dirent* found = ::readdir(state_->directory);
        if (found == nullptr) {
            state_->Close();
            break;
        }
        const char* name = found->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || !MatchesMask(name, state_->pattern))
            continue;
        const int attributes = EntryAttributes(::dirfd(state_->directory), name);
        if (attributes < 0 || (attributes & faSpecial & ~state_->attributeMask) != 0)
            continue;
        entry.Name = name;
        entry.Attr = attributes;
        return true;
    }
    return false;
}

bool MatchesMask(const std::string& name, const std::string& pattern)
{
    // Greedy matching that backtracks to the last '*' only: linear for the patterns we use.
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starInPattern = std::string::npos;
    std::size_t starInName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starInPattern = p++;
            starInName = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starInPattern != std::string::npos) {
            p = starInPattern + 1;
            n = ++starInName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}
