#include "platform/decoder/DecoderConfinement.h"

#include "platform/base/Limits.h"
#include "platform/files/FileSystem.h"
#include "platform/decoder/DecoderFilter.h"
#include "platform/decoder/DecoderPrivileges.h"
#include "platform/formats/PictureLimits.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr int kConfinedSocket = 3;

[[noreturn]] void Fail() { ::_exit(127); }

// The address space now taken (the program's libraries, mapped before the fork), in bytes; 0 when
// unknown.
std::uint64_t AddressSpaceNow()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "re");
    if (statm == nullptr)
        return 0;
    unsigned long long pages = 0;
    const int read = std::fscanf(statm, "%llu", &pages);
    std::fclose(statm);
    return read == 1 ? pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

void Limit(int resource, std::uint64_t value)
{
    const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    if (::setrlimit(resource, &limit) != 0)
        Fail();
}

}  // namespace

int ConfineDecoder(int socket)
{
    // stdio on /dev/null, the socket as 3, and nothing else.
    const int held = ::fcntl(socket, F_DUPFD, 64);
    const int null = ::open("/dev/null", O_RDWR);
    if (held < 0 || null < 0)
        Fail();
    for (int stdio = 0; stdio <= 2; ++stdio)
        if (::dup2(null, stdio) != stdio)
            Fail();
    if (::dup2(held, kConfinedSocket) != kConfinedSocket || ::close_range(kConfinedSocket + 1, ~0U, 0) != 0)
        Fail();

    // The decode clock's signals end the process, whatever the program had set before the fork.
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
    for (const int sig : {SIGPROF, SIGALRM, SIGSEGV, SIGBUS, SIGPIPE, SIGSYS})
        ::signal(sig, SIG_DFL);

    ::prctl(PR_SET_NAME, "frimble-decode", 0, 0, 0);
    if (!GiveUpDecoderPrivileges())
        Fail();
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        Fail();
    Limit(RLIMIT_CORE, 0);
    // Memory files for pixels, and nothing besides: a handful of descriptors is plenty.
    Limit(RLIMIT_NOFILE, kDecoderDescriptors);
    if (kDecoderFiltered) {
        // What is mapped now, one decode at its bound, the input at its largest, and room for the
        // libraries' own bookkeeping.
        const std::uint64_t now = AddressSpaceNow();
        if (now == 0)
            Fail();
        Limit(RLIMIT_AS, now + kMaxDecodeBytes + kMaxWholeFileBytes + kDecoderSpareAddressBytes);
        if (!LoadDecoderFilter(kConfinedSocket))
            Fail();
    }
    return kConfinedSocket;
}
