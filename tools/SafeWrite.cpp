#include "tools/SafeWrite.h"

#include "platform/files/FileDescriptor.h"
#include "platform/files/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Hidden, and ending in ".part": none of the program's patterns ("*.gif", "*.PNG", "*.rzz") match it.
constexpr const char* kTemporaryPrefix = ".frimble-pictures-";
constexpr const char* kTemporarySuffix = ".part";

std::string FolderOf(const std::string& path)
{
    const std::string folder = ExtractFilePath(path);
    return folder.empty() ? "./" : folder;
}

// A folder as messages name it: "Data", not "Data/".
std::string FolderName(const std::string& folder)
{
    return folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
}

// A temporary file being filled; unless Commit succeeds, its name goes again when the object does.
class TemporaryFile {
public:
    // Creates the file in folder, readable and writable as the user's umask lets a new file be.
    explicit TemporaryFile(const std::string& folder)
    {
        std::string name = folder + kTemporaryPrefix + "XXXXXX" + kTemporarySuffix;
        fd_.Reset(::mkostemps(name.data(), static_cast<int>(std::strlen(kTemporarySuffix)), O_CLOEXEC));
        if (!fd_)
            RaiseIo(FolderName(folder), "cannot write here", errno);
        path_ = name;
        // mkostemps makes the file private (0600); a picture is for everyone the umask allows.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        SetMode(0666 & ~mask);
    }
    ~TemporaryFile()
    {
        fd_.Reset();
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return path_; }

    void SetMode(mode_t mode)
    {
        if (::fchmod(fd_.Get(), mode) != 0)
            RaiseIo(path_, "cannot set the permissions", errno);
    }
    void TryOwner(uid_t owner, gid_t group)
    {
        // Only the superuser may give a file away; anyone else keeps the copy as their own.
        if (::fchown(fd_.Get(), owner, group) != 0 && errno != EPERM)
            RaiseIo(path_, "cannot set the owner", errno);
    }

    // Writes every byte and flushes them to the disk, so that the rename after it publishes a whole file.
    void WriteAndFlush(std::span<const std::uint8_t> bytes, const std::string& target)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::write(fd_.Get(), bytes.data() + done, bytes.size() - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                RaiseIo(target, "cannot write", errno);
            done += static_cast<std::size_t>(put);
        }
        if (::fsync(fd_.Get()) != 0)
            RaiseIo(target, "cannot write", errno);
        // Some file systems report a failed write only at the close.
        if (!fd_.Close())
            RaiseIo(target, "cannot write", errno);
    }

    // The file now bears another name: nothing is left to remove.
    void Committed() { path_.clear(); }

private:
    TFileDescriptor fd_;
    std::string path_;
};

// Makes the rename itself last across a power cut: it is an entry in the folder, so the folder is flushed.
void FlushFolder(const std::string& folder)
{
    const TFileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return;
    ::fsync(fd.Get());  // some file systems cannot flush a folder; the rename has happened all the same
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

void WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    if (Exists(path))
        throw ENameTaken(path + ": already exists");
    const std::string folder = FolderOf(path);
    TemporaryFile temporary(folder);
    temporary.WriteAndFlush(bytes, path);
    if (!RenameFileNoReplace(temporary.Path(), path)) {
        if (errno == EEXIST)
            throw ENameTaken(path + ": already exists");  // someone took the name meanwhile
        RaiseIo(path, "cannot write", errno);
    }
    temporary.Committed();
    FlushFolder(folder);
}

void ReplaceFileContent(const std::string& path, std::span<const std::uint8_t> bytes)
{
    struct stat original {};
    if (::stat(path.c_str(), &original) != 0)
        RaiseIo(path, "cannot read", errno);
    // Through a symbolic link it is the file it points to that gets the new content, not the link.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        RaiseIo(path, "cannot read", errno);
    const std::string target = resolved;
    std::free(resolved);
    const std::string folder = FolderOf(target);
    TemporaryFile temporary(folder);
    temporary.SetMode(original.st_mode & 07777);
    temporary.TryOwner(original.st_uid, original.st_gid);
    temporary.WriteAndFlush(bytes, path);
    // Replacing is the point here: the whole new content takes the old one's place in one step.
    if (::rename(temporary.Path().c_str(), target.c_str()) != 0)
        RaiseIo(path, "cannot write", errno);
    temporary.Committed();
    FlushFolder(folder);
}

bool IsTemporaryName(const std::string& name)
{
    return MatchesMask(name, std::string(kTemporaryPrefix) + "??????" + kTemporarySuffix);
}
