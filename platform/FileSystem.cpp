/*
 * Splits a path at its last slash into folder (slash kept) and name, finds or replaces the
 * extension within the name, and reads a file's whole contents into bytes, throwing EInOutError
 * with the system's error text when it cannot open or read.
 */
#include "platform/FileSystem.h"

#include "platform/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void RaiseIo(const std::string& path, const char* what, int error)
{
    throw EInOutError(path + ": " + what + ": " + std::strerror(error));
}

std::size_t NameStart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // Index just past the last slash, or 0 with none: "a/b.txt" gives 2.
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string ExtractFilePath(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string ExtractFileName(const std::string& path) { return path.substr(NameStart(path)); }

std::string ExtractFileExt(const std::string& path)
{
    const std::size_t start = NameStart(path);
    const std::size_t dot = path.rfind('.');
    // A dot before the name belongs to a folder, so "x.d/f" has no extension.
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

std::vector<std::uint8_t> ReadWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        RaiseIo(path, "cannot open", errno);
    std::vector<std::uint8_t> bytes;
    struct stat info {};
    // Reserving is only a guess from a regular file's size; the loop still reads to the end of the
    // file.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Kept before close, which may overwrite errno.
            const int error = errno;
            ::close(fd);
            RaiseIo(path, "cannot read", error);
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    return bytes;
}
