#include "platform/decoder/DecoderPrivileges.h"

#include <grp.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace {

// Debian's nobody and nogroup, by number: looking them up would read files through the name service.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

struct TCapabilities {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

bool HoldsAnyCapability()
{
    TCapabilities held;
    if (::syscall(SYS_capget, &held.header, held.data) != 0)
        return true;
    return std::any_of(std::begin(held.data), std::end(held.data), [](const __user_cap_data_struct& word) {
        return word.effective != 0 || word.permitted != 0 || word.inheritable != 0;
    });
}

// Whether capability is in effect now, in the namespace the process is in.
bool Holds(int capability)
{
    TCapabilities held;
    return ::syscall(SYS_capget, &held.header, held.data) == 0 &&
           (held.data[capability / 32].effective & (1U << (capability % 32))) != 0;
}

// Every capability of the namespace the process is in now: none to be had again by any means.
void DropCapabilities()
{
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    if (Holds(CAP_SETPCAP))
        for (int capability = 0; capability <= CAP_LAST_CAP; ++capability)
            ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
    TCapabilities none;
    ::syscall(SYS_capset, &none.header, none.data);
}

}  // namespace

bool GiveUpDecoderPrivileges()
{
    // Root may always have a network namespace of its own; anyone else needs a user namespace for it.
    const bool ownNetwork = Holds(CAP_SYS_ADMIN) && ::unshare(CLONE_NEWNET) == 0;
    if (::geteuid() == 0 || ::getuid() == 0) {
        // Groups first, then the group, then the user: each step needs the rights the next one drops.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNoGroup, kNoGroup, kNoGroup) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            DropCapabilities();  // a root without the right to change its user still gives up the rest
    }
    // Where unprivileged user namespaces are allowed. The new namespace's full set of capabilities
    // reaches nothing outside it, and is dropped at once below.
    ::unshare(CLONE_NEWUSER | (ownNetwork ? 0 : CLONE_NEWNET));
    DropCapabilities();
    return !HoldsAnyCapability();
}
