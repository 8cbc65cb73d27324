#include "platform/confinement/Landlock.h"

#include "platform/confinement/ConfinementSteps.h"
#include "platform/files/FileDescriptor.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace {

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

}  // namespace

bool KernelHasLandlock() { return LandlockAbi() > 0; }

void RestrictFilesToReading(const std::vector<std::string>& readableFolders)
{
    const TRulesetAttribute attribute{HandledAccess(LandlockAbi())};
    const TFileDescriptor ruleset(
        static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attribute, sizeof attribute, 0)));
    if (!ruleset)
        FailConfinement();
    for (const std::string& folder : readableFolders) {
        const TFileDescriptor path(::open(folder.c_str(), O_PATH | O_CLOEXEC | O_DIRECTORY));
        if (!path)
            continue;  // a folder the configuration names but that does not exist
        landlock_path_beneath_attr rule{};
        rule.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
        rule.parent_fd = path.Get();
        const long added = ::syscall(SYS_landlock_add_rule, ruleset.Get(), LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
        if (added != 0)
            FailConfinement();
    }
    if (::syscall(SYS_landlock_restrict_self, ruleset.Get(), 0) != 0)
        FailConfinement();
}
