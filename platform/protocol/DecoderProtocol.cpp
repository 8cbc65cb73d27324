/*
 * Carries one fixed-size datagram each way over a socket, with at most one descriptor passed
 * beside it as SCM_RIGHTS control data. SendDecoderMessage attaches the descriptor only when one
 * is given. ReceiveDecoderMessage waits for the socket to be readable, then reads the datagram. It
 * takes ownership of every descriptor that came and keeps the first, and it rejects the message
 * unless its size, flags and descriptor count are as asked.
 */
#include "platform/protocol/DecoderProtocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

bool SendDecoderMessage(int socket, const void* message, std::size_t size, int descriptor)
{
    iovec part{const_cast<void*>(message), size};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    // Zeroed and aligned for cmsghdr so that CMSG_FIRSTHDR reads a proper header; it is attached
    // only for a descriptor of 0 or more, so -1 sends no control data.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (descriptor >= 0) {
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        cmsghdr* passed = CMSG_FIRSTHDR(&header);
        passed->cmsg_level = SOL_SOCKET;
        passed->cmsg_type = SCM_RIGHTS;
        passed->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(passed), &descriptor, sizeof(int));
    }
    for (;;) {
        // MSG_NOSIGNAL makes a closed peer an EPIPE failure rather than a SIGPIPE that would end
        // the process.
        const ssize_t sent = ::sendmsg(socket, &header, MSG_NOSIGNAL);
        if (sent >= 0)
            return static_cast<std::size_t>(sent) == size;
        if (errno != EINTR)
            return false;
    }
}

bool ReceiveDecoderMessage(int socket, void* message, std::size_t size, TFileDescriptor& descriptor, int timeoutMs)
{
    descriptor.Reset();
    pollfd ready{socket, POLLIN, 0};
    for (;;) {
        const int got = ::poll(&ready, 1, timeoutMs);
        if (got > 0)
            break;
        if (got == 0 || errno != EINTR)
            return false;  // a real program waits a bounded time; EINTR only restarts the wait
    }
    iovec part{message, size};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    // Room for more than one descriptor, so that extra ones arrive (and are closed) rather than
    // being cut off unseen.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)] = {};
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t got = 0;
    do
        got = ::recvmsg(socket, &header, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);

    int received = 0;
    bool extra = false;
    for (cmsghdr* passed = CMSG_FIRSTHDR(&header); passed != nullptr; passed = CMSG_NXTHDR(&header, passed)) {
        if (passed->cmsg_level != SOL_SOCKET || passed->cmsg_type != SCM_RIGHTS)
            continue;
        // The payload length over sizeof(int): a header carrying two descriptors gives count 2.
        const std::size_t count = (passed->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(passed) + i * sizeof(int), sizeof(int));
            // Each descriptor is wrapped at once, so all of them are owned; those not moved into
            // descriptor close when arrived leaves scope.
            TFileDescriptor arrived(fd);
            if (received++ == 0) {
                descriptor = std::move(arrived);
            } else {
                extra = true;  // closed as it goes
            }
        }
    }
    // MSG_TRUNC means the datagram was longer than size, and MSG_CTRUNC that descriptors were
    // dropped; either rejects it.
    const bool whole = got >= 0 && static_cast<std::size_t>(got) == size &&
                       (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) == 0 && !extra;
    if (!whole)
        descriptor.Reset();
    return whole;
}
