// TSharedBytes: a file's bytes held in an anonymous memory file, so that the decoder process maps them
// instead of receiving a copy. This process writes them (reading the file, revealing it) and then seals
// them: from then on nobody, the decoder included, can change, shrink or grow them.
#pragma once

#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class TSharedBytes {
public:
    TSharedBytes() = default;
    // size bytes of zeros; raises EInOutError when the system has no room for them.
    explicit TSharedBytes(std::size_t size);
    ~TSharedBytes();
    TSharedBytes(TSharedBytes&& other) noexcept;
    TSharedBytes& operator=(TSharedBytes&& other) noexcept;
    TSharedBytes(const TSharedBytes&) = delete;
    TSharedBytes& operator=(const TSharedBytes&) = delete;

    static TSharedBytes Copy(std::span<const std::uint8_t> bytes);

    // Writable until sealed; writing after Seal() faults.
    std::span<std::uint8_t> Bytes() { return {data_, size_}; }
    std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }
    std::size_t Size() const { return size_; }
    // The memory file, to hand to the decoder (sealed first); -1 for no bytes at all.
    int Descriptor() const { return fd_; }
    // Seals the bytes against any change from anywhere; idempotent.
    void Seal();

private:
    void Release();
    void Shrink(std::size_t size);

    int fd_ = -1;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;  // length of the mapping (size_ rounded up to pages)
    bool sealed_ = false;

    friend TSharedBytes ReadWholeFileShared(const std::string& path, TReadIdentity& identity, std::uint64_t maxBytes);
};

// ReadWholeFile into shared bytes, with the same errors.
TSharedBytes ReadWholeFileShared(const std::string& path, std::uint64_t maxBytes = kMaxWholeFileBytes);
// The same, telling which file the bytes were read from (fstat of the descriptor read).
TSharedBytes ReadWholeFileShared(const std::string& path, TReadIdentity& identity,
                                 std::uint64_t maxBytes = kMaxWholeFileBytes);
