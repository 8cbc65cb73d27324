// TSharedBytes: a file's bytes, to be handed to a decoder process in an anonymous memory file. This
// process writes them (reading the file, revealing it) in its own memory, and sealing puts them into
// the memory file, sealed: from then on nobody, the decoder included, can change, shrink or grow what
// the decoder reads. The bytes go into the file by a write, not through a mapping of it: a mapping's
// pages would each cost a first touch, while this process's own memory is mostly reused.
#pragma once

#include "platform/files/FileDescriptor.h"
#include "platform/files/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

    // This process's bytes. A change after Seal() reaches this view alone, never the memory file.
    std::span<std::uint8_t> Bytes() { return {bytes_.data(), bytes_.size()}; }
    std::span<const std::uint8_t> Bytes() const { return {bytes_.data(), bytes_.size()}; }
    std::size_t Size() const { return bytes_.size(); }
    // The memory file, to hand to the decoder: -1 until sealed, and for no bytes at all.
    int Descriptor() const { return fd_.Get(); }
    // Puts the bytes into the memory file, sealed against any change from anywhere; idempotent.
    // Raises EInOutError when the system has no room for them.
    void Seal();

private:
    void Release();

    std::vector<std::uint8_t> bytes_;
    TFileDescriptor fd_;  // the sealed memory file
    bool sealed_ = false;

    friend TSharedBytes ReadWholeFileShared(const std::string& path, TReadIdentity& identity, std::uint64_t maxBytes);
};

// ReadWholeFile into shared bytes: the same read, with the same errors.
TSharedBytes ReadWholeFileShared(const std::string& path, std::uint64_t maxBytes = kMaxWholeFileBytes);
// The same, telling which file the bytes were read from (fstat of the descriptor read).
TSharedBytes ReadWholeFileShared(const std::string& path, TReadIdentity& identity,
                                 std::uint64_t maxBytes = kMaxWholeFileBytes);
