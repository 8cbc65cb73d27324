// What the program and a decoder process say to each other over their socket: one request, one
// answer, each a single datagram of fixed layout with at most one descriptor beside it (the revealed
// bytes going, the pixels coming back). Both sides use the same structs; the program trusts nothing
// in an answer until DecoderAnswer.h has checked it.
#pragma once

#include "platform/base/Limits.h"
#include "platform/files/FileDescriptor.h"

#include <cstddef>
#include <cstdint>

enum class TDecodeWork : std::uint32_t {
    Decode = 1,  // offer the bytes to the readers named, in order
    Size = 2,    // the bytes the picture would take decoded, from its header alone
};

struct TDecodeRequest {
    std::uint32_t Work = 0;
    std::uint32_t ReaderCount = 0;
    char Readers[kMaxDecodeReaders][kReaderNameBytes] = {};  // format registry names, NUL-padded
    std::uint64_t InputBytes = 0;                            // the size of the memory file sent beside
    // Decode only: a picture whose header says it takes more than this is not decoded (TooLarge).
    std::uint64_t MaxDecodedBytes = 0;
};

// How the pixels of a Decoded answer come over. A memory file's pages cost far more the first time a
// process touches them than ever after, so a decoder keeps the buffers of pictures up to
// kMaxCopiedPixelBytes and writes them again for each picture; the program copies such pixels out at
// once, before it sends its next request. Larger pictures come in a memory file of their own, sealed,
// which the program maps instead: never two copies of a large picture.
enum class TPixelHandover : std::uint32_t {
    Sealed = 1,  // the picture's own memory file, sealed against every change: mapped
    Copied = 2,  // the decoder's kept buffer, its size sealed: copied out before the next request
};

enum class TDecodeStatus : std::uint32_t {
    Decoded = 1,   // Reader took it; the pixels come beside the answer
    Refused = 2,   // no reader took it; Refusals say why
    TooLarge = 3,  // larger than MaxDecodedBytes; not decoded
    Sized = 4,     // DecodedBytes holds the header's size
    Unsized = 5,   // the header could not be read
};

struct TDecodeAnswer {
    std::uint32_t Status = 0;
    std::uint32_t Reader = 0;  // index into the request's readers
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Layout = 0;  // a QImage::Format
    std::uint32_t ColourCount = 0;
    std::uint32_t Handover = 0;  // a TPixelHandover, for a Decoded answer
    std::uint32_t Reserved = 0;
    std::uint64_t BytesPerLine = 0;
    std::uint64_t DecodedBytes = 0;
    std::uint32_t Colours[kMaxColours] = {};               // QRgb values for a palette picture
    char Refusals[kMaxDecodeReaders][kRefusalBytes] = {};  // each reader's reason, NUL-terminated
};

// One datagram with an optional descriptor (-1 for none). False when the socket is gone.
bool SendDecoderMessage(int socket, const void* message, std::size_t size, int descriptor);

// Receives one datagram of exactly size bytes into message, with at most one descriptor (close-on-exec,
// none when none came). Waits at most timeoutMs (-1: for ever). False when the peer is gone, the time is
// up, or the datagram is of any other size or came with more than one descriptor (those are closed).
bool ReceiveDecoderMessage(int socket, void* message, std::size_t size, TFileDescriptor& descriptor, int timeoutMs);
