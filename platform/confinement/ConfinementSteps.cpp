/*
 * Carries out the confinement steps declared beside it. Any refusal by the system ends the process
 * through FailConfinement, so no step is left half done. BoundAddressSpace measures what is
 * already mapped and sets its limit on top of that.
 */
#include "platform/confinement/ConfinementSteps.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace {

// The address space now taken, in bytes; 0 when unknown.
std::uint64_t AddressSpaceNow()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "re");
    if (statm == nullptr)
        return 0;
    unsigned long long pages = 0;
    // The first field of statm is the whole address space in pages: 50,000 pages of 4096 bytes
    // give 204,800,000 bytes.
    const int read = std::fscanf(statm, "%llu", &pages);
    std::fclose(statm);
    return read == 1 ? pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

void FailConfinement() { ::_exit(127); }

void RestoreDefaultSignals(std::initializer_list<int> signals)
{
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
    for (const int sig : signals)
        ::signal(sig, SIG_DFL);
}

void ForbidPrivilegesAndDumps()
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        FailConfinement();
    LimitResource(RLIMIT_CORE, 0);
}

void LimitResource(int resource, std::uint64_t value)
{
    // Soft and hard limits are set alike, so the process cannot raise either one back.
    const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    if (::setrlimit(resource, &limit) != 0)
        FailConfinement();
}

void BoundAddressSpace(std::uint64_t beyondNow)
{
    const std::uint64_t now = AddressSpaceNow();
    if (now == 0)
        FailConfinement();
    LimitResource(RLIMIT_AS, now + beyondNow);
}
