/*
 * Holds bytes in an anonymous memory file mapped shared into this process, so that its descriptor
 * can be handed to another process that maps the same pages. A TSharedBytes is made at its final
 * size, filled through its mapping and then sealed. Release unmaps, closes and resets every field,
 * and the moves hand the mapping and descriptor over, leaving the source empty.
 * ReadWholeFileShared reads a regular file straight into such bytes, and copies ReadWholeFile's
 * result instead when the file cannot be opened, is not regular, is too large or grew during the
 * read.
 */
#include "platform/SharedBytes.h"

#include "platform/Exceptions.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void RaiseNoRoom(std::size_t size, int error)
{
    throw EInOutError("picture bytes: cannot hold " + std::to_string(size) + " bytes: " + std::strerror(error));
}

// Rounds up to whole pages: with 4096-byte pages, 5000 becomes 8192. This is the mapping's length,
// kept so that munmap releases exactly what mmap mapped.
std::size_t PageRounded(std::size_t size)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

}  // namespace

TSharedBytes::TSharedBytes(std::size_t size)
{
    // No bytes make no memory file: fd_ stays -1 and data_ null.
    if (size == 0)
        return;
    fd_ = ::memfd_create("frimble-bytes", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd_ < 0)
        RaiseNoRoom(size, errno);
    mapped_ = PageRounded(size);
    // A file newly extended by ftruncate reads as zeros, which gives the zeroed bytes the
    // constructor promises.
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        // errno is saved first because Release calls close, which may overwrite it.
        const int error = errno;
        Release();
        RaiseNoRoom(size, error);
    }
    void* data = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (data == MAP_FAILED) {
        const int error = errno;
        data_ = nullptr;
        Release();
        RaiseNoRoom(size, error);
    }
    data_ = static_cast<std::uint8_t*>(data);
    size_ = size;
}

TSharedBytes::~TSharedBytes() { Release(); }

TSharedBytes::TSharedBytes(TSharedBytes&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      sealed_(std::exchange(other.sealed_, false))
{}

TSharedBytes& TSharedBytes::operator=(TSharedBytes&& other) noexcept
{
    // Without this check a self-move would release the descriptor and mapping it is about to take
    // back.
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
        sealed_ = std::exchange(other.sealed_, false);
    }
    return *this;
}

TSharedBytes TSharedBytes::Copy(std::span<const std::uint8_t> bytes)
{
    TSharedBytes shared(bytes.size());
    // An empty span may have a null data pointer, and memcpy from null is undefined even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(shared.data_, bytes.data(), bytes.size());
    return shared;
}

void TSharedBytes::Seal()
{
    if (sealed_ || fd_ < 0)
        return;
    // A future write seal leaves this mapping as it is (nothing writes it again) and refuses every
    // new writable one; a decoder that could shrink the file would make this process fault on it.
    if (::fcntl(fd_, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_FUTURE_WRITE | F_SEAL_SEAL) != 0)
        throw EInOutError(std::string("picture bytes: cannot seal: ") + std::strerror(errno));
    sealed_ = true;
}

void TSharedBytes::Shrink(std::size_t size)
{
    // Only shrinks, and mapped_ is left as it was, so Release still unmaps the whole original
    // mapping.
    if (size >= size_)
        return;
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        RaiseNoRoom(size, errno);
    size_ = size;
}

void TSharedBytes::Release()
{
    if (data_ != nullptr)
        ::munmap(data_, mapped_);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
    sealed_ = false;
}

TSharedBytes ReadWholeFileShared(const std::string& path, std::uint64_t maxBytes)
{
    TReadIdentity identity;
    return ReadWholeFileShared(path, identity, maxBytes);
}

TSharedBytes ReadWholeFileShared(const std::string& path, TReadIdentity& identity, std::uint64_t maxBytes)
{
    // Cleared first, so that every fallback path below returns an identity that is not known.
    identity = TReadIdentity();
    // O_NONBLOCK keeps a pipe of that name from waiting for a writer; regular files ignore it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return TSharedBytes::Copy(ReadWholeFile(path, maxBytes));  // raises as a read does
    struct stat info {};
    // fstat looks at the descriptor, not the path, so these checks hold for the file actually
    // opened.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return TSharedBytes::Copy(ReadWholeFile(path, maxBytes));  // its own words for each refusal
    }
    TFileIdentity opened;
    DescriptorIdentity(fd, opened);  // a regular file, as fstat has just said
    TSharedBytes bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size_) {
        const ssize_t got = ::read(fd, bytes.data_ + done, bytes.size_ - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            throw EInOutError(path + ": cannot read: " + std::strerror(error));
        }
        // End of file before size_ bytes means the file shrank; done then stays below size_.
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    // One more byte read shows whether the file grew beyond the size fstat gave.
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
    // Truncates the memory file to the bytes actually read, which changes nothing when done equals
    // the size.
    bytes.Shrink(done);  // it shrank while it was read
    return bytes;
}
