#include "platform/base/ThreadPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Five steps below the window's thread: it gets about a third of the share of a busy processor that
// the window's thread gets, and all of an idle one.
constexpr int kNiceSteps = 5;

thread_local bool lowered = false;

}  // namespace

void LowerThisThreadPriority()
{
    lowered = true;
    // On Linux a thread has its own nice value, addressed by its thread id.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, thread, now + kNiceSteps);
}

bool ThisThreadPriorityLowered() { return lowered; }
