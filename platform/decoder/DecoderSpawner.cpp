#include "platform/decoder/DecoderSpawner.h"

#include "platform/base/Limits.h"
#include "platform/decoder/DecoderProcess.h"
#include "platform/protocol/DecoderProtocol.h"
#include "platform/base/ThreadPriority.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>

namespace {

int spawnerSocket = -1;  // the program's end; -1 until started
std::mutex spawning;

// What the program asks the spawner for, one byte a decoder.
constexpr char kDecoder = 1;
constexpr char kLoweredDecoder = 2;

struct TSpawnAnswer {
    std::int32_t Pid = 0;
};

bool SingleThreaded()
{
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
        return false;
    int count = 0;
    while (const dirent* entry = ::readdir(tasks))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(tasks);
    return count == 1;
}

[[noreturn]] void ServeSpawnRequests(int control, pid_t program)
{
    ::prctl(PR_SET_NAME, "frimble-spawn", 0, 0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (::getppid() != program)
        ::_exit(0);              // the program ended before the line above
    ::signal(SIGCHLD, SIG_IGN);  // ended decoders are reaped by the kernel
    const int null = ::open("/dev/null", O_RDWR);
    for (int stdio = 0; stdio <= 2; ++stdio)
        ::dup2(null, stdio);
    // Nothing the program had open comes along into the decoders.
    if (control != 3 && ::dup2(control, 3) != 3)
        ::_exit(0);
    ::close_range(4, ~0U, 0);
    TFileDescriptor requests(3);
    for (;;) {
        char asked = 0;
        const ssize_t got = ::recv(requests.Get(), &asked, 1, 0);
        if (got == 0 || (got < 0 && errno != EINTR))
            ::_exit(0);  // the program has gone
        if (got < 0)
            continue;
        TSpawnAnswer answer;
        TFileDescriptor programEnd;  // of the new decoder's socket, handed to the program
        TFileDescriptor pidfd;
        int pair[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0) {
            TFileDescriptor ours(pair[0]);
            TFileDescriptor decoderEnd(pair[1]);
            const pid_t decoder = ::fork();
            if (decoder == 0) {
                if (asked == kLoweredDecoder)
                    LowerThisThreadPriority();  // the decoder's one thread
                requests.Reset();
                ours.Reset();
                ServeDecodeRequests(decoderEnd.Release());
            }
            if (decoder > 0) {
                answer.Pid = decoder;
                pidfd.Reset(static_cast<int>(::syscall(SYS_pidfd_open, decoder, 0)));
                programEnd = std::move(ours);
            }
        }
        SendDecoderMessage(requests.Get(), &answer, sizeof answer, programEnd.Get());
        SendDecoderMessage(requests.Get(), &answer, sizeof answer, pidfd.Get());
    }
}

}  // namespace

bool StartDecoderSpawner()
{
    if (spawnerSocket >= 0)
        return true;
    if (!SingleThreaded())
        return false;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    TFileDescriptor programEnd(pair[0]);
    TFileDescriptor spawnerEnd(pair[1]);
    const pid_t program = ::getpid();
    const pid_t spawner = ::fork();
    if (spawner < 0)
        return false;
    if (spawner == 0) {
        programEnd.Reset();
        ServeSpawnRequests(spawnerEnd.Release(), program);
    }
    spawnerSocket = programEnd.Release();  // kept for the rest of the run
    return true;
}

bool DecoderSpawnerStarted() { return spawnerSocket >= 0; }

TSpawnedDecoder SpawnDecoder(bool lowered)
{
    TSpawnedDecoder spawned;
    if (spawnerSocket < 0)
        return spawned;
    const std::lock_guard lock(spawning);
    const char ask = lowered ? kLoweredDecoder : kDecoder;
    if (::send(spawnerSocket, &ask, 1, MSG_NOSIGNAL) != 1)
        return spawned;
    TSpawnAnswer answer;
    TSpawnAnswer again;
    TFileDescriptor socket;
    TFileDescriptor pidfd;
    const bool first = ReceiveDecoderMessage(spawnerSocket, &answer, sizeof answer, socket, kSpawnAnswerMs);
    const bool second = first && ReceiveDecoderMessage(spawnerSocket, &again, sizeof again, pidfd, kSpawnAnswerMs);
    if (!first || !second || !socket)
        return spawned;
    spawned.Socket = std::move(socket);
    spawned.Process = std::move(pidfd);
    spawned.Pid = answer.Pid;
    return spawned;
}
