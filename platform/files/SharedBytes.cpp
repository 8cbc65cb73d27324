#include "platform/files/SharedBytes.h"

#include "platform/base/Exceptions.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void RaiseNoRoom(std::size_t size, int error)
{
    throw EInOutError("picture bytes: cannot hold " + std::to_string(size) + " bytes: " + std::strerror(error));
}

}  // namespace

TSharedBytes::TSharedBytes(std::size_t size)
{
    try {
        bytes_.resize(size);
    } catch (const std::bad_alloc&) {
        RaiseNoRoom(size, ENOMEM);
    }
}

TSharedBytes::~TSharedBytes() { Release(); }

TSharedBytes::TSharedBytes(TSharedBytes&& other) noexcept
    : bytes_(std::move(other.bytes_)), fd_(std::exchange(other.fd_, -1)), sealed_(std::exchange(other.sealed_, false))
{
    other.bytes_.clear();
}

TSharedBytes& TSharedBytes::operator=(TSharedBytes&& other) noexcept
{
    if (this != &other) {
        Release();
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
        fd_ = std::exchange(other.fd_, -1);
        sealed_ = std::exchange(other.sealed_, false);
    }
    return *this;
}

TSharedBytes TSharedBytes::Copy(std::span<const std::uint8_t> bytes)
{
    TSharedBytes shared;
    try {
        shared.bytes_.assign(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        RaiseNoRoom(bytes.size(), ENOMEM);
    }
    return shared;
}

void TSharedBytes::Seal()
{
    if (sealed_ || bytes_.empty())
        return;
    const std::size_t size = bytes_.size();
    const int fd = ::memfd_create("frimble-bytes", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        RaiseNoRoom(size, errno);
    const auto fail = [&](int error) {
        ::close(fd);
        RaiseNoRoom(size, error);
    };
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
        fail(errno);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(fd, bytes_.data() + done, size - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            fail(put < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(put);
    }
    // No mapping of the file exists, so the write seal holds for every process from now on; a decoder
    // that could shrink the file would make a later reader of it fault.
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        const int error = errno;
        ::close(fd);
        throw EInOutError(std::string("picture bytes: cannot seal: ") + std::strerror(error));
    }
    fd_ = fd;
    sealed_ = true;
}

void TSharedBytes::Release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    bytes_.clear();
    sealed_ = false;
}

TSharedBytes ReadWholeFileShared(const std::string& path, std::uint64_t maxBytes)
{
    TReadIdentity identity;
    return ReadWholeFileShared(path, identity, maxBytes);
}

TSharedBytes ReadWholeFileShared(const std::string& path, TReadIdentity& identity, std::uint64_t maxBytes)
{
    identity = TReadIdentity();
    // O_NONBLOCK keeps a pipe of that name from waiting for a writer; regular files ignore it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return TSharedBytes::Copy(ReadWholeFile(path, maxBytes));  // raises as a read does
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return TSharedBytes::Copy(ReadWholeFile(path, maxBytes));  // its own words for each refusal
    }
    TFileIdentity opened;
    DescriptorIdentity(fd, opened);  // a regular file, as fstat has just said
    TSharedBytes bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.bytes_.size()) {
        const ssize_t got = ::read(fd, bytes.bytes_.data() + done, bytes.bytes_.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            throw EInOutError(path + ": cannot read: " + std::strerror(error));
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    std::uint8_t more = 0;
    ssize_t extra = 0;
    do
        extra = ::read(fd, &more, 1);
    while (extra < 0 && errno == EINTR);
    TFileIdentity read;
    identity.Known = DescriptorIdentity(fd, read);
    identity.Opened = opened;
    identity.Read = read;
    ::close(fd);
    if (extra != 0) {  // it grew while it was read: the plain read copes with that, rarely needed
        identity = TReadIdentity();
        return TSharedBytes::Copy(ReadWholeFile(path, maxBytes));
    }
    bytes.bytes_.resize(done);  // it shrank while it was read
    return bytes;
}
