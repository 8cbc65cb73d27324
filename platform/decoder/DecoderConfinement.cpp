#include "platform/decoder/DecoderConfinement.h"

#include "platform/base/Limits.h"
#include "platform/confinement/ConfinementSteps.h"
#include "platform/confinement/FilteredBuild.h"
#include "platform/files/FileSystem.h"
#include "platform/decoder/DecoderFilter.h"
#include "platform/decoder/DecoderPrivileges.h"
#include "platform/formats/PictureLimits.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kConfinedSocket = 3;

}  // namespace

int ConfineDecoder(int socket)
{
    // stdio on /dev/null, the socket as 3, and nothing else.
    const int held = ::fcntl(socket, F_DUPFD, 64);
    const int null = ::open("/dev/null", O_RDWR);
    if (held < 0 || null < 0)
        FailConfinement();
    for (int stdio = 0; stdio <= 2; ++stdio)
        if (::dup2(null, stdio) != stdio)
            FailConfinement();
    if (::dup2(held, kConfinedSocket) != kConfinedSocket || ::close_range(kConfinedSocket + 1, ~0U, 0) != 0)
        FailConfinement();

    // The decode clock's signals end the process, whatever the program had set before the fork.
    RestoreDefaultSignals({SIGPROF, SIGALRM, SIGSEGV, SIGBUS, SIGPIPE, SIGSYS});

    ::prctl(PR_SET_NAME, "frimble-decode", 0, 0, 0);
    if (!GiveUpDecoderPrivileges())
        FailConfinement();
    ForbidPrivilegesAndDumps();
    // Memory files for pixels, and nothing besides: a handful of descriptors is plenty.
    LimitResource(RLIMIT_NOFILE, kDecoderDescriptors);
    if (kFilteredBuild) {
        // What is mapped now, one decode at its bound, the input at its largest, and room for the
        // libraries' own bookkeeping.
        BoundAddressSpace(kMaxDecodeBytes + kMaxWholeFileBytes + kDecoderSpareAddressBytes);
        if (!LoadDecoderFilter(kConfinedSocket))
            FailConfinement();
    }
    return kConfinedSocket;
}
