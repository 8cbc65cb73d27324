/*
 * Holds a file's bytes in this process's own vector, and on Seal copies them by pwrite into an
 * anonymous memory file and seals it against any change, growth or shrinking. The moves hand over
 * the vector, the descriptor and the sealed flag, and leave the source empty and unsealed.
 * ReadWholeFileShared fills the vector straight from ReadWholeFile. Each failure to find room
 * raises EInOutError naming the size and the system's reason.
 */
#include "platform/files/SharedBytes.h"

#include "platform/base/Exceptions.h"

#include <fcntl.h>
#include <sys/mman.h>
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
    : bytes_(std::move(other.bytes_)), fd_(std::move(other.fd_)), sealed_(std::exchange(other.sealed_, false))
{
    // A moved-from vector's contents are unspecified; clearing it makes the source's Size() zero.
    other.bytes_.clear();
}

TSharedBytes& TSharedBytes::operator=(TSharedBytes&& other) noexcept
{
    if (this != &other) {
        // Release first, so this object's own memory file is given up before the other's is taken.
        Release();
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
        fd_ = std::move(other.fd_);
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
    // An empty buffer never gets a memory file, so its Descriptor() stays -1.
    if (sealed_ || bytes_.empty())
        return;
    const std::size_t size = bytes_.size();
    TFileDescriptor file(::memfd_create("frimble-bytes", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!file)
        RaiseNoRoom(size, errno);
    if (::ftruncate(file.Get(), static_cast<off_t>(size)) != 0)
        RaiseNoRoom(size, errno);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(file.Get(), bytes_.data() + done, size - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would loop forever, so it fails as ENOSPC.
        if (put <= 0)
            RaiseNoRoom(size, put < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(put);
    }
    // No mapping of the file exists, so the write seal holds for every process from now on; a decoder
    // that could shrink the file would make a later reader of it fault.
    if (::fcntl(file.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        throw EInOutError(std::string("picture bytes: cannot seal: ") + std::strerror(errno));
    // fd_ and sealed_ change only once every step has succeeded, so a throw leaves the object
    // unsealed.
    fd_ = std::move(file);
    sealed_ = true;
}

void TSharedBytes::Release()
{
    fd_.Reset();
    bytes_.clear();
    sealed_ = false;
}

TSharedBytes ReadWholeFileShared(const std::string& path, std::uint64_t maxBytes)
{
    // The identity is read and thrown away.
    TReadIdentity identity;
    return ReadWholeFileShared(path, identity, maxBytes);
}

TSharedBytes ReadWholeFileShared(const std::string& path, TReadIdentity& identity, std::uint64_t maxBytes)
{
    TSharedBytes shared;
    shared.bytes_ = ReadWholeFile(path, identity, maxBytes);
    return shared;
}
