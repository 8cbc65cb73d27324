#include "platform/decoding/DecoderWatchdog.h"

#include "platform/base/Limits.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

// The processor time the process has used, in clock ticks (user and system); none when it cannot
// be read.
std::optional<std::uint64_t> ProcessorTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    // The name in parentheses may hold spaces and parentheses; the fields after its last ')' do not.
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string skipped;
    for (int field = 3; field < 14; ++field)
        fields >> skipped;
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    if (!(fields >> user >> system))
        return std::nullopt;
    return user + system;
}

// Whether what waits on the socket is a datagram rather than the end of the stream.
bool DatagramWaits(int socket)
{
    char first = 0;
    return ::recv(socket, &first, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

}  // namespace

TWaited WaitForAnswer(const TSpawnedDecoder& decoder)
{
    std::optional<std::uint64_t> ticks = ProcessorTicks(decoder.Pid);
    int quiet = 0;
    int waited = 0;
    for (;;) {
        pollfd watched[2] = {{decoder.Socket.Get(), POLLIN, 0}, {decoder.Process.Get(), POLLIN, 0}};
        const int ready = ::poll(watched, decoder.Process ? 2 : 1, kDecoderWatchStepMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return TWaited::Ended;
        // An answer sent before the decoder ended is still read.
        if ((watched[0].revents & POLLIN) != 0)
            return DatagramWaits(decoder.Socket.Get()) ? TWaited::Answered : TWaited::Ended;
        if ((watched[0].revents & (POLLHUP | POLLERR)) != 0 || (watched[1].revents & POLLIN) != 0)
            return TWaited::Ended;
        if (ready > 0)
            continue;
        waited += kDecoderWatchStepMs;
        if (waited >= kDecoderAnswerMs)
            return TWaited::OutOfTime;
        const std::optional<std::uint64_t> now = ProcessorTicks(decoder.Pid);
        if (now && ticks && *now != *ticks)
            quiet = 0;
        else
            quiet += kDecoderWatchStepMs;
        ticks = now;
        if (quiet >= kDecoderSilenceMs)
            return TWaited::Silent;
    }
}
