/*
 * Swaps bytes 1 to 10 of a file, or of bytes in memory, by the header's permutation. A
 * compile-time check confirms that the permutation undoes itself and moves every position. The
 * file form reads the ten bytes at offset 1, permutes them locally, writes them back at the same
 * offset, and closes explicitly so that a failed close is reported.
 */
#include "store/Concealment.h"

#include "platform/base/Exceptions.h"
#include "platform/files/FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kReadBeyondEnd = "Read beyond end of file";

// The permutation must be its own inverse and move every one of the ten positions.
constexpr bool IsSelfInverseDerangement()
{
    for (int i = 1; i <= 10; ++i) {
        // Positions are 1-based: entry 0 is 6, so entry 5 must be 1 for the swap to undo itself.
        const int j = kConcealmentPermutation[static_cast<std::size_t>(i - 1)];
        if (j < 1 || j > 10 || j == i || kConcealmentPermutation[static_cast<std::size_t>(j - 1)] != i)
            return false;
    }
    return true;
}
static_assert(IsSelfInverseDerangement());

void Permute(std::uint8_t* ten)  // ten[0] is byte 1 of the file
{
    std::uint8_t original[10];
    // The copy is needed because an output byte may read a position already overwritten.
    std::memcpy(original, ten, sizeof original);
    for (std::size_t i = 0; i < 10; ++i)
        ten[i] = original[kConcealmentPermutation[i] - 1];
}

}  // namespace

void ToggleConcealment(const std::string& Path)
{
    TFileDescriptor file(::open(Path.c_str(), O_RDWR | O_CLOEXEC));
    if (!file)
        return;  // missing, read-only or otherwise not ours to change

    std::uint8_t ten[10];
    const ssize_t got = ::pread(file.Get(), ten, sizeof ten, 1);
    if (got < 0)
        RaiseIo(Path, "cannot read", errno);
    if (got != static_cast<ssize_t>(sizeof ten))
        throw EInOutError(Path + ": " + kReadBeyondEnd);

    Permute(ten);
    const ssize_t put = ::pwrite(file.Get(), ten, sizeof ten, 1);
    if (put < 0)
        RaiseIo(Path, "cannot write", errno);
    if (put != static_cast<ssize_t>(sizeof ten))
        throw EInOutError(Path + ": cannot write: short write");
    if (!file.Close())
        RaiseIo(Path, "cannot write", errno);
}

void ToggleConcealment(std::span<std::uint8_t> bytes)
{
    if (bytes.size() < kConcealedMinimumSize)
        throw EInOutError(kReadBeyondEnd);
    Permute(bytes.data() + 1);
}
