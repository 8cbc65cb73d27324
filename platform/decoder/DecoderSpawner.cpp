#include "platform/decoder/DecoderSpawner.h"

#include "platform/base/Limits.h"
#include "platform/base/ThreadPriority.h"
#include "platform/decoder/DecoderProcess.h"
#include "platform/protocol/DecoderProtocol.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/sched.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

extern char** environ;

namespace {

// What the program asks the spawner for, one byte a decoder.
constexpr char kDecoder = 1;
constexpr char kLoweredDecoder = 2;

// A replacement spawner is the program's executable started with this command line and its socket
// as descriptor 3.
constexpr const char* kSpawnerName = "frimble-spawn";
constexpr const char* kSpawnerRole = "--frimble-decoder-spawner";
constexpr int kSpawnerSocket = 3;

// waitid's selector for a pidfd (Linux 5.4), which the C library's headers may not name yet.
constexpr auto kByPidfd = static_cast<idtype_t>(3);

struct TSpawnAnswer {
    std::int32_t Pid = 0;
};

struct TSpawnerProcess {
    TFileDescriptor Socket;   // the program's end
    TFileDescriptor Process;  // its pidfd
};

// The watch thread runs until the process ends, so nothing it uses is destroyed at exit: the
// objects below live on the heap for good, and the system closes their descriptors.
std::mutex& spawning = *new std::mutex;  // guards everything below
bool started = false;
TSpawnerProcess& spawner = *new TSpawnerProcess;
int normalNice = 0;                                 // the program's main thread's, at the start
TFileDescriptor& wakeWatch = *new TFileDescriptor;  // an eventfd: a spawner is wanted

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

int PidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool HasEnded(int pidfd)
{
    pollfd ended{pidfd, POLLIN, 0};
    return ::poll(&ended, 1, 0) > 0;
}

// Killed if it still runs, and reaped; the caller holds the pidfd's process as its child.
siginfo_t KillAndReap(int pidfd)
{
    siginfo_t info{};
    ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
    while (::waitid(kByPidfd, static_cast<id_t>(pidfd), &info, WEXITED | __WALL) != 0 && errno == EINTR) {
    }
    return info;
}

// A fork whose child is the spawner's sibling: the program's child, reaped by the program, which so
// learns how it ended. The child is a copy of this single-threaded process, like any fork's.
pid_t ForkSibling(TFileDescriptor& pidfd)
{
    int fd = -1;
    clone_args args{};
    args.flags = CLONE_PARENT | CLONE_PIDFD;
    args.pidfd = reinterpret_cast<std::uintptr_t>(&fd);
    const auto child = static_cast<pid_t>(::syscall(SYS_clone3, &args, sizeof args));
    if (child > 0)
        pidfd.Reset(fd);
    return child;
}

[[noreturn]] void ServeSpawnRequests(int control, pid_t program)
{
    ::prctl(PR_SET_NAME, kSpawnerName, 0, 0, 0);
    if (program > 0) {
        // Forked from the program's main thread, which lives as long as the program.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
        if (::getppid() != program)
            ::_exit(0);  // the program ended before the line above
    }
    const int null = ::open("/dev/null", O_RDWR);
    for (int stdio = 0; stdio <= 2; ++stdio)
        ::dup2(null, stdio);
    // Nothing the program had open comes along into the decoders.
    if (control != kSpawnerSocket && ::dup2(control, kSpawnerSocket) != kSpawnerSocket)
        ::_exit(0);
    ::close_range(kSpawnerSocket + 1, ~0U, 0);
    TFileDescriptor requests(kSpawnerSocket);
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
            const pid_t decoder = ForkSibling(pidfd);
            if (decoder == 0) {
                if (asked == kLoweredDecoder)
                    LowerThisThreadPriority();  // the decoder's one thread
                requests.Reset();
                ours.Reset();
                ServeDecodeRequests(decoderEnd.Release());
            }
            if (decoder > 0) {
                answer.Pid = decoder;
                programEnd = std::move(ours);
            }
        }
        SendDecoderMessage(requests.Get(), &answer, sizeof answer, programEnd.Get());
        SendDecoderMessage(requests.Get(), &answer, sizeof answer, pidfd.Get());
    }
}

// Whether this process was started as a replacement spawner: its command line is the spawner's. One
// started so without the socket the program hands over ends at once: it never becomes the program.
bool StartedAsSpawner()
{
    std::FILE* cmdline = std::fopen("/proc/self/cmdline", "re");
    if (cmdline == nullptr)
        return false;
    char read[128] = {};
    const std::size_t length = std::fread(read, 1, sizeof read - 1, cmdline);
    std::fclose(cmdline);
    const std::string expected = std::string(kSpawnerName) + '\0' + kSpawnerRole + '\0';
    if (length != expected.size() || std::memcmp(read, expected.data(), length) != 0)
        return false;
    int type = 0;
    int domain = 0;
    socklen_t size = sizeof type;
    socklen_t domainSize = sizeof domain;
    const bool handedOver =
        ::getsockopt(kSpawnerSocket, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_SEQPACKET &&
        ::getsockopt(kSpawnerSocket, SOL_SOCKET, SO_DOMAIN, &domain, &domainSize) == 0 && domain == AF_UNIX;
    if (!handedOver || !SingleThreaded())
        ::_exit(1);
    return true;
}

void EndSpawner()
{
    spawner.Socket.Reset();
    if (spawner.Process)
        KillAndReap(spawner.Process.Get());
    spawner.Process.Reset();
}

// A replacement spawner: this program's executable started afresh (no fork of this multithreaded
// process), with its socket as descriptor 3, stdio on /dev/null and nothing else open.
bool LaunchSpawner()
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    TFileDescriptor programEnd(pair[0]);
    TFileDescriptor spawnerEnd(pair[1]);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, spawnerEnd.Get(), kSpawnerSocket);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, kSpawnerSocket + 1);
    // Whatever the calling thread blocks or the program handles, the spawner starts with the defaults.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string name = kSpawnerName;
    std::string role = kSpawnerRole;
    char* arguments[] = {name.data(), role.data(), nullptr};
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        return false;
    TFileDescriptor process(PidfdOpen(pid));
    if (!process) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return false;
    }
    spawner.Socket = std::move(programEnd);
    spawner.Process = std::move(process);
    return true;
}

// A spawner, and every decoder it forks, starts at the nice value of the thread that starts it, and
// can never be raised again: only a thread at the program's normal priority may start one.
bool AtNormalPriority()
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    return errno == 0 && nice == normalNice;
}

void WakeWatch()
{
    const std::uint64_t one = 1;
    if (wakeWatch) {
        [[maybe_unused]] const ssize_t written = ::write(wakeWatch.Get(), &one, sizeof one);
    }
}

// Replaces a spawner that has ended, or starts one where none runs.
void ReplaceEndedSpawner()
{
    const std::lock_guard lock(spawning);
    if (spawner.Process && !HasEnded(spawner.Process.Get()))
        return;
    EndSpawner();
    LaunchSpawner();
}

// The watch over the spawner, a thread at the program's normal priority for the whole run: a spawner
// that ends is reaped and replaced at once, and one is started whenever a thread that may not start
// one itself asks.
[[noreturn]] void WatchSpawner()
{
    for (;;) {
        TFileDescriptor watched;
        {
            const std::lock_guard lock(spawning);
            if (spawner.Process)
                watched.Reset(::fcntl(spawner.Process.Get(), F_DUPFD_CLOEXEC, 0));
        }
        pollfd ready[2] = {{wakeWatch.Get(), POLLIN, 0}, {watched.Get(), POLLIN, 0}};
        if (::poll(ready, watched ? 2 : 1, -1) <= 0)
            continue;
        std::uint64_t count = 0;
        if ((ready[0].revents & POLLIN) != 0) {
            [[maybe_unused]] const ssize_t read = ::read(wakeWatch.Get(), &count, sizeof count);
        }
        ReplaceEndedSpawner();
        // A spawner that ends at once again is not replaced faster than this.
        ::poll(nullptr, 0, kDecoderWatchStepMs);
    }
}

enum class TAsked {
    Spawned,  // a decoder came
    NoFork,   // the spawner answered, without a decoder: the system gave it none
    Failed,   // the spawner has gone or did not answer
};

TAsked Ask(bool lowered, TSpawnedDecoder& spawned)
{
    if (!spawner.Socket)
        return TAsked::Failed;
    const char ask = lowered ? kLoweredDecoder : kDecoder;
    if (::send(spawner.Socket.Get(), &ask, 1, MSG_NOSIGNAL) != 1)
        return TAsked::Failed;
    TSpawnAnswer answer;
    TSpawnAnswer again;
    TFileDescriptor socket;
    TFileDescriptor pidfd;
    if (!ReceiveDecoderMessage(spawner.Socket.Get(), &answer, sizeof answer, socket, kSpawnAnswerMs) ||
        !ReceiveDecoderMessage(spawner.Socket.Get(), &again, sizeof again, pidfd, kSpawnAnswerMs))
        return TAsked::Failed;
    if (!socket || !pidfd)
        return TAsked::NoFork;
    spawned.Socket = std::move(socket);
    spawned.Process = std::move(pidfd);
    spawned.Pid = answer.Pid;
    return TAsked::Spawned;
}

// The signals a decoder brings on itself: its filter's verdict, its decode clock's two timers, and
// the crashes of a reader (an abort is a kill the filter turns into SIGSYS, but a build without the
// filter aborts for real).
bool OwnDoing(int signal)
{
    switch (signal) {
        case SIGSYS:
        case SIGPROF:
        case SIGALRM:
        case SIGXCPU:
        case SIGSEGV:
        case SIGBUS:
        case SIGILL:
        case SIGFPE:
        case SIGABRT:
        case SIGTRAP:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool StartDecoderSpawner()
{
    if (StartedAsSpawner())
        ServeSpawnRequests(kSpawnerSocket, 0);
    const std::lock_guard lock(spawning);
    if (started)
        return true;
    if (!SingleThreaded())
        return false;
    // The decoders are this program's children and are reaped by it: an ignored SIGCHLD inherited
    // from whoever started the program would have the kernel reap them unseen.
    ::signal(SIGCHLD, SIG_DFL);
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    TFileDescriptor programEnd(pair[0]);
    TFileDescriptor spawnerEnd(pair[1]);
    const pid_t program = ::getpid();
    const pid_t forked = ::fork();
    if (forked < 0)
        return false;
    if (forked == 0) {
        programEnd.Reset();
        ServeSpawnRequests(spawnerEnd.Release(), program);
    }
    spawner.Socket = std::move(programEnd);
    spawner.Process.Reset(PidfdOpen(forked));
    errno = 0;
    normalNice = ::getpriority(PRIO_PROCESS, 0);
    wakeWatch.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (wakeWatch)
        std::thread(WatchSpawner).detach();  // in poll until a spawner ends: no threat to the start of main
    started = true;
    return true;
}

bool DecoderSpawnerStarted()
{
    const std::lock_guard lock(spawning);
    return started;
}

TSpawnedDecoder SpawnDecoder(bool lowered)
{
    TSpawnedDecoder spawned;
    const std::lock_guard lock(spawning);
    if (!started)
        return spawned;
    const bool mayLaunch = AtNormalPriority();
    if (!spawner.Socket || (spawner.Process && HasEnded(spawner.Process.Get()))) {
        EndSpawner();
        if (mayLaunch)
            LaunchSpawner();
    }
    if (Ask(lowered, spawned) == TAsked::Failed) {
        // Gone, stopped or hung: ended, reaped and replaced, and asked once more.
        EndSpawner();
        if (!mayLaunch)
            WakeWatch();
        else if (LaunchSpawner())
            Ask(lowered, spawned);
    }
    return spawned;
}

TDecoderEnd EndDecoder(TSpawnedDecoder& decoder)
{
    TDecoderEnd end = TDecoderEnd::Outside;
    decoder.Socket.Reset();
    if (decoder.Process) {
        const siginfo_t info = KillAndReap(decoder.Process.Get());
        // A decoder leaves its loop of its own accord only when the program has gone (status 0); any
        // other exit is a runtime's verdict on what it was decoding (a sanitizer's report exits 1).
        const bool killedItself =
            (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) && OwnDoing(info.si_status);
        const bool exitedOnAFault = info.si_code == CLD_EXITED && info.si_status != 0;
        if (killedItself || exitedOnAFault)
            end = TDecoderEnd::OwnDoing;
    }
    decoder = TSpawnedDecoder{};
    return end;
}
