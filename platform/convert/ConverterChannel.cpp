/*
 * Frames messages between the tool and its converter over one descriptor: a fixed-size header sent
 * as raw bytes, then exactly Length payload bytes. The sender writes both in full. The receiver
 * reads the header and checks its Length against the caller's bound before allocating, then reads
 * the payload.
 */
#include "platform/convert/ConverterChannel.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

bool WriteAll(int channel, const std::uint8_t* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(channel, data, length);
        // An interrupted write is retried; a write of 0 bytes counts as a failure, so the loop
        // cannot spin.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// Reads length bytes; Closed when the channel ends before the first of them.
TReceived ReadAll(int channel, int timeoutMs, std::uint8_t* data, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        pollfd waiting{channel, POLLIN, 0};
        // The timeout bounds each wait for more bytes, not the whole message, so a message
        // arriving in slow pieces may take longer in all.
        const int ready = ::poll(&waiting, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return TReceived::TimedOut;
        if (ready < 0)
            return TReceived::Broken;
        const ssize_t got = ::read(channel, data + done, length - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return TReceived::Broken;
        // End-of-file before any byte is a clean close; after some bytes it cuts a message short.
        if (got == 0)
            return done == 0 ? TReceived::Closed : TReceived::Broken;
        done += static_cast<std::size_t>(got);
    }
    return TReceived::Message;
}

}  // namespace

bool SendConverterMessage(int channel, TConverterMessage kind, std::uint32_t page, std::uint32_t flags,
                          std::span<const std::uint8_t> payload)
{
    TConverterHeader header;
    header.Kind = static_cast<std::uint32_t>(kind);
    header.Page = page;
    header.Flags = flags;
    header.Length = payload.size();
    return WriteAll(channel, reinterpret_cast<const std::uint8_t*>(&header), sizeof header) &&
           WriteAll(channel, payload.data(), payload.size());
}

TReceived ReceiveConverterMessage(int channel, int timeoutMs, std::uint64_t maxLength, TConverterHeader& header,
                                  std::vector<std::uint8_t>& payload)
{
    const TReceived got = ReadAll(channel, timeoutMs, reinterpret_cast<std::uint8_t*>(&header), sizeof header);
    if (got != TReceived::Message)
        return got;
    if (header.Length > maxLength)
        return TReceived::Broken;
    payload.resize(static_cast<std::size_t>(header.Length));
    const TReceived rest = ReadAll(channel, timeoutMs, payload.data(), payload.size());
    // Once a header has arrived, the channel closing before its payload is a broken message, not a
    // clean close.
    return rest == TReceived::Closed ? TReceived::Broken : rest;
}
