#include "platform/decoder/DecoderSpawner.h"

#include "platform/decoder/DecoderConfinement.h"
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

namespace {

constexpr int kSpawnAnswerMs = 10000;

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
    control = 3;
    ::close_range(4, ~0U, 0);
    for (;;) {
        char asked = 0;
        const ssize_t got = ::recv(control, &asked, 1, 0);
        if (got == 0 || (got < 0 && errno != EINTR))
            ::_exit(0);  // the program has gone
        if (got < 0)
            continue;
        int pair[2] = {-1, -1};
        TSpawnAnswer answer;
        int pidfd = -1;
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0) {
            const pid_t decoder = ::fork();
            if (decoder == 0) {
                if (asked == kLoweredDecoder)
                    LowerThisThreadPriority();  // the decoder's one thread
                ::close(control);
                ::close(pair[0]);
                ServeDecodeRequests(ConfineDecoder(pair[1]));
            }
            ::close(pair[1]);
            if (decoder > 0) {
                answer.Pid = decoder;
                pidfd = static_cast<int>(::syscall(SYS_pidfd_open, decoder, 0));
            } else {
                ::close(pair[0]);
                pair[0] = -1;
            }
        }
        SendDecoderMessage(control, &answer, sizeof answer, pair[0]);
        SendDecoderMessage(control, &answer, sizeof answer, pidfd);
        if (pair[0] >= 0)
            ::close(pair[0]);
        if (pidfd >= 0)
            ::close(pidfd);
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
    const pid_t program = ::getpid();
    const pid_t spawner = ::fork();
    if (spawner < 0) {
        ::close(pair[0]);
        ::close(pair[1]);
        return false;
    }
    if (spawner == 0) {
        ::close(pair[0]);
        ServeSpawnRequests(pair[1], program);
    }
    ::close(pair[1]);
    spawnerSocket = pair[0];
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
    int socket = -1;
    int pidfd = -1;
    const bool first = ReceiveDecoderMessage(spawnerSocket, &answer, sizeof answer, socket, kSpawnAnswerMs);
    const bool second = first && ReceiveDecoderMessage(spawnerSocket, &again, sizeof again, pidfd, kSpawnAnswerMs);
    if (!first || !second || socket < 0) {
        if (socket >= 0)
            ::close(socket);
        if (pidfd >= 0)
            ::close(pidfd);
        return spawned;
    }
    spawned.Socket = socket;
    spawned.Process = pidfd;
    spawned.Pid = answer.Pid;
    return spawned;
}
