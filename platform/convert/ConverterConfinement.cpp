/*
 * Confines the converter process in a fixed order before it parses input: descriptors are cut down
 * to stdin, the channel and a stderr on /dev/null, default signal actions come back, then the
 * resource bounds, Landlock where the kernel has it, and last the seccomp filter.
 * StartPictureClock arms a one-shot processor-time timer, and SIGPROF's default action, restored
 * here, ends the process when it fires.
 */
#include "platform/convert/ConverterConfinement.h"

#include "platform/base/Limits.h"
#include "platform/confinement/ConfinementSteps.h"
#include "platform/confinement/FilteredBuild.h"
#include "platform/confinement/Landlock.h"
#include "platform/convert/ConverterFilter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

void StartPictureClock(int seconds)
{
    // The interval part is zero, so the clock fires once; each call replaces the previous timer,
    // so calling it per picture restarts the count.
    const itimerval clock{{0, 0}, {seconds, 0}};
    ::setitimer(ITIMER_PROF, &clock, nullptr);
}

TFileConfinement ConfineConverter(const std::vector<std::string>& readableFolders, std::uint64_t inputBytes)
{
    // stdin and the channel stay; stderr goes to /dev/null; nothing else stays open.
    const int null = ::open("/dev/null", O_WRONLY);
    // close_range from 3 upward closes every other descriptor, including the one just opened on
    // /dev/null once it has been copied onto stderr.
    if (null < 0 || ::dup2(null, STDERR_FILENO) != STDERR_FILENO || ::close_range(3, ~0U, 0) != 0)
        FailConfinement();

    // The picture clock's signal ends the process, whatever the parent had set.
    RestoreDefaultSignals({SIGPROF, SIGALRM, SIGSEGV, SIGBUS, SIGPIPE, SIGSYS, SIGXCPU});

    ::prctl(PR_SET_NAME, "frimble-convert", 0, 0, 0);
    ForbidPrivilegesAndDumps();
    LimitResource(RLIMIT_NOFILE, kConverterDescriptors);
    if (kFilteredBuild)
        BoundAddressSpace(inputBytes + kMaxConverterAddressBytes);

    const bool landlock = KernelHasLandlock();
    if (landlock)
        RestrictFilesToReading(readableFolders);
    // The filter comes last because none of its rows allow the setup calls made above, such as
    // open, dup2 and close_range; an empty folder list makes every open refused.
    if (kFilteredBuild && !LoadConverterFilter(!readableFolders.empty()))
        FailConfinement();
    return landlock ? TFileConfinement::Landlock : TFileConfinement::OpenFlags;
}
