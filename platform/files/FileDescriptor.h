// TFileDescriptor: one open descriptor and the duty to close it, once, when its owner goes. Moving
// hands the duty on; Release() gives it up to the caller. Where a close can fail in a way that
// matters (the last step of a write), Close() closes now and says how it went.
#pragma once

#include <unistd.h>

#include <utility>

class TFileDescriptor {
public:
    TFileDescriptor() = default;
    // Takes over fd; -1 (or any negative value) holds nothing.
    explicit TFileDescriptor(int fd) noexcept : fd_(fd) {}
    ~TFileDescriptor() { Reset(); }
    TFileDescriptor(TFileDescriptor&& other) noexcept : fd_(other.Release()) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const noexcept { return fd_; }
    bool Valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return Valid(); }

    // The descriptor, no longer closed here.
    [[nodiscard]] int Release() noexcept { return std::exchange(fd_, -1); }
    // Closes what is held and takes over fd instead.
    void Reset(int fd = -1) noexcept
    {
        const int old = std::exchange(fd_, fd);
        if (old >= 0)
            ::close(old);
    }
    // Closes what is held now; false (errno set) when the system reports the close failed. Linux
    // releases the descriptor even then, so it is never closed twice.
    bool Close() noexcept
    {
        const int old = std::exchange(fd_, -1);
        return old < 0 || ::close(old) == 0;
    }

private:
    int fd_ = -1;
};
