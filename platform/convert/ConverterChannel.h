// What a converter process says to the tool over its one channel (a pipe, its standard output):
// messages of a fixed header and a payload of the length it gives. A converter says how many pages
// its book has, then sends each picture as PNG bytes, and ends with Done or with a Refusal that says
// why it cannot go on. The tool trusts none of it: lengths are bounded, pictures are checked again.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

enum class TConverterMessage : std::uint32_t {
    PageCount = 1,  // Page holds the count (1 for a picture that is no book)
    Picture = 2,    // Page holds its page number; the payload is a PNG file
    Refusal = 3,    // the payload is the reason, as text
    Done = 4,
};

// Flags of a Picture.
inline constexpr std::uint32_t kFirstFrameOnly = 1;  // the file has more frames; this is the first

struct TConverterHeader {
    std::uint32_t Kind = 0;
    std::uint32_t Page = 0;
    std::uint32_t Flags = 0;
    std::uint32_t Spare = 0;
    std::uint64_t Length = 0;
};

// Writes one message whole; false when the channel is gone.
bool SendConverterMessage(int channel, TConverterMessage kind, std::uint32_t page, std::uint32_t flags,
                          std::span<const std::uint8_t> payload);

enum class TReceived { Message, Closed, TimedOut, Broken };

// Reads one message, waiting at most timeoutMs for each part of it. A payload longer than maxLength
// is Broken, and so is a channel that closes inside a message.
TReceived ReceiveConverterMessage(int channel, int timeoutMs, std::uint64_t maxLength, TConverterHeader& header,
                                  std::vector<std::uint8_t>& payload);
