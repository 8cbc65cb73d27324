#include "platform/convert/ConverterConfinement.h"

#include "platform/convert/ConvertLimits.h"
#include "platform/convert/ConverterFilter.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>

namespace {

[[noreturn]] void Fail() { ::_exit(127); }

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

int LandlockAbi()
{
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? static_cast<int>(abi) : 0;
}

// Every access to files that this kernel's Landlock knows of, so that all of them are refused
// beyond the rules: version 1 knows 13, version 2 adds linking across folders, 3 truncating, 5 device
// controls.
std::uint64_t HandledAccess(int abi)
{
    int known = 13;
    if (abi >= 2)
        known = 14;
    if (abi >= 3)
        known = 15;
    if (abi >= 5)
        known = 16;
    return (std::uint64_t{1} << known) - 1;
}

// The first part of the kernel's ruleset attribute, which every Landlock version takes.
struct TRulesetAttribute {
    std::uint64_t handledAccessFs;
};

// Lets the process read files and list folders beneath readable, and nothing else of the file system.
void RestrictFiles(int abi, const std::vector<std::string>& readable)
{
    const TRulesetAttribute attribute{HandledAccess(abi)};
    const long ruleset = ::syscall(SYS_landlock_create_ruleset, &attribute, sizeof attribute, 0);
    if (ruleset < 0)
        Fail();
    for (const std::string& folder : readable) {
        const int path = ::open(folder.c_str(), O_PATH | O_CLOEXEC | O_DIRECTORY);
        if (path < 0)
            continue;  // a folder the configuration names but that does not exist
        landlock_path_beneath_attr rule{};
        rule.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
        rule.parent_fd = path;
        const long added = ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
        ::close(path);
        if (added != 0)
            Fail();
    }
    if (::syscall(SYS_landlock_restrict_self, ruleset, 0) != 0)
        Fail();
    ::close(static_cast<int>(ruleset));
}

}  // namespace

bool KernelHasLandlock() { return LandlockAbi() > 0; }

void StartPictureClock(int seconds)
{
    const itimerval clock{{0, 0}, {seconds, 0}};
    ::setitimer(ITIMER_PROF, &clock, nullptr);
}

TFileConfinement ConfineConverter(const std::vector<std::string>& readableFolders, std::uint64_t inputBytes)
{
    // stdin and the channel stay; stderr goes to /dev/null; nothing else stays open.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, STDERR_FILENO) != STDERR_FILENO || ::close_range(3, ~0U, 0) != 0)
        Fail();

    // The picture clock's signal ends the process, whatever the parent had set.
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
    for (const int sig : {SIGPROF, SIGALRM, SIGSEGV, SIGBUS, SIGPIPE, SIGSYS, SIGXCPU})
        ::signal(sig, SIG_DFL);

    ::prctl(PR_SET_NAME, "frimble-convert", 0, 0, 0);
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        Fail();
    Limit(RLIMIT_CORE, 0);
    Limit(RLIMIT_NOFILE, kConverterDescriptors);
    if (kConverterFiltered) {
        const std::uint64_t now = AddressSpaceNow();
        if (now == 0)
            Fail();
        Limit(RLIMIT_AS, now + inputBytes + kMaxConverterAddressBytes);
    }

    const int abi = LandlockAbi();
    if (abi > 0)
        RestrictFiles(abi, readableFolders);
    if (kConverterFiltered && !LoadConverterFilter(!readableFolders.empty()))
        Fail();
    return abi > 0 ? TFileConfinement::Landlock : TFileConfinement::OpenFlags;
}
