#include "platform/convert/ConverterFilter.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <seccomp.h>
#include <sys/mman.h>

namespace {

// What a row lets through of a call's arguments.
enum class TArguments {
    Any,
    OnChannel,    // the first argument is the channel
    NotChannel,   // the first argument is any other descriptor
    WithoutExec,  // the protection (third argument) asks for no execution
    Command,      // fcntl with the command the row names
    ReadOnly,     // openat whose flags (third argument) ask for no writing, creating or truncating
    ForWriting,   // openat whose flags ask for any of those
    Thread,       // clone of a thread of this process, never of a new process
    Signal,       // the first argument (a signal, or prctl's option) is the one the row names, in command
};

// The flags of an open that would write, create or truncate; each is refused on its own, so that the
// rows for one call never overlap (libseccomp gives no order among overlapping rows).
constexpr int kWriteFlagList[] = {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND};

// Which converters a row is for: a PDF renderer opens files, a picture reader none.
enum class TWho { Every, Renderer, Reader };

struct TFilterRow {
    int call;
    TArguments arguments;
    int refusal = 0;  // an errno to answer with instead of running the call; 0 lets it run
    TWho who = TWho::Every;
    int command = 0;  // for TArguments::Command and TArguments::Signal
};

constexpr scmp_datum_t kWriteFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;

// Every call a converter may make, and why it needs it. Anything else ends the process.
const TFilterRow kRows[] = {
    {SCMP_SYS(write), TArguments::OnChannel},          // its messages and pictures
    {SCMP_SYS(write), TArguments::NotChannel, EBADF},  // a library's complaint to stderr: dropped
    {SCMP_SYS(read), TArguments::Any},                 // the font files it opened
    {SCMP_SYS(pread64), TArguments::Any},              // the same, at an offset
    {SCMP_SYS(lseek), TArguments::Any},                // the same
    {SCMP_SYS(fstat), TArguments::Any},                // sizes of the files it has open
    {SCMP_SYS(newfstatat), TArguments::Any},           // the same, and the font configuration's checks
    {SCMP_SYS(statx), TArguments::Any},                // the same, as newer C libraries ask
    {SCMP_SYS(close), TArguments::Any},                // files done with
    {SCMP_SYS(mmap), TArguments::WithoutExec},         // memory, and fonts mapped: never code
    {SCMP_SYS(mprotect), TArguments::WithoutExec},     // the same for a change of protection
    {SCMP_SYS(munmap), TArguments::Any},               // memory given back
    {SCMP_SYS(mremap), TArguments::Any},               // large buffers grown by the allocator
    {SCMP_SYS(brk), TArguments::Any},                  // the allocator's heap
    {SCMP_SYS(madvise), TArguments::Any},              // freed memory let go
    {SCMP_SYS(futex), TArguments::Any},                // locks inside the libraries
    {SCMP_SYS(clock_gettime), TArguments::Any},        // clocks of the libraries
    {SCMP_SYS(clock_getres), TArguments::Any},
    {SCMP_SYS(gettimeofday), TArguments::Any},
    {SCMP_SYS(setitimer), TArguments::Any},     // the picture clock, started per picture
    {SCMP_SYS(rt_sigreturn), TArguments::Any},  // back from a signal handler
    {SCMP_SYS(getpid), TArguments::Any},        // the libraries' own bookkeeping
    {SCMP_SYS(gettid), TArguments::Any},
    {SCMP_SYS(sched_getaffinity), TArguments::Any},  // a decoder counting processors
    // libheif's HEVC decoder starts a thread of its own, as any pthread_create does it.
    {SCMP_SYS(clone), TArguments::Thread},
    {SCMP_SYS(clone3), TArguments::Any, ENOSYS},  // its flags cannot be seen: the C library falls back to clone
    {SCMP_SYS(set_robust_list), TArguments::Any},
    {SCMP_SYS(rseq), TArguments::Any},
    {SCMP_SYS(sched_yield), TArguments::Any},
    {SCMP_SYS(rt_sigprocmask), TArguments::Any},                         // signals held while a thread starts
    {SCMP_SYS(prctl), TArguments::Signal, 0, TWho::Every, PR_SET_NAME},  // the AV1 decoder names its threads
    // The C library's own signals for its threads (SIGCANCEL, SIGSETXID); no other handler can be
    // set, so the picture clock's signal always ends the process.
    {SCMP_SYS(rt_sigaction), TArguments::Signal, 0, TWho::Every, 32},
    {SCMP_SYS(rt_sigaction), TArguments::Signal, 0, TWho::Every, 33},
    {SCMP_SYS(exit), TArguments::Any},  // ending
    {SCMP_SYS(exit_group), TArguments::Any},
    // A PDF renderer reads fonts, their configuration and poppler's encodings, and writes none.
    {SCMP_SYS(openat), TArguments::ReadOnly, 0, TWho::Renderer},
    {SCMP_SYS(getdents64), TArguments::Any, 0, TWho::Renderer},  // the font configuration's folders
    {SCMP_SYS(fcntl), TArguments::Command, 0, TWho::Renderer, F_GETFD},
    {SCMP_SYS(fcntl), TArguments::Command, 0, TWho::Renderer, F_SETFD},
    {SCMP_SYS(fcntl), TArguments::Command, 0, TWho::Renderer, F_GETFL},
    // The font configuration tries to refresh its cache: told no, as a read-only folder would.
    {SCMP_SYS(openat), TArguments::ForWriting, EACCES, TWho::Renderer},
    {SCMP_SYS(openat), TArguments::Any, EACCES, TWho::Reader},  // a picture reader opens nothing
};

bool AddRow(scmp_filter_ctx filter, const TFilterRow& row)
{
    const std::uint32_t action =
        row.refusal != 0 ? SCMP_ACT_ERRNO(static_cast<std::uint32_t>(row.refusal)) : SCMP_ACT_ALLOW;
    switch (row.arguments) {
        case TArguments::Any:
            return seccomp_rule_add(filter, action, row.call, 0) == 0;
        case TArguments::OnChannel:
            return seccomp_rule_add(filter, action, row.call, 1, SCMP_A0(SCMP_CMP_EQ, kConverterChannel)) == 0;
        case TArguments::NotChannel:
            return seccomp_rule_add(filter, action, row.call, 1, SCMP_A0(SCMP_CMP_NE, kConverterChannel)) == 0;
        case TArguments::WithoutExec:
            return seccomp_rule_add(filter, action, row.call, 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
        case TArguments::Command:
            return seccomp_rule_add(filter, action, row.call, 1,
                                    SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(row.command))) == 0;
        case TArguments::Thread:
            return seccomp_rule_add(filter, action, row.call, 1,
                                    SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0;
        case TArguments::Signal:
            return seccomp_rule_add(filter, action, row.call, 1,
                                    SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(row.command))) == 0;
        case TArguments::ReadOnly:
            return seccomp_rule_add(filter, action, row.call, 1, SCMP_A2(SCMP_CMP_MASKED_EQ, kWriteFlags, 0)) == 0;
        case TArguments::ForWriting:
            for (const int flag : kWriteFlagList) {
                const auto bit = static_cast<scmp_datum_t>(flag);
                if (seccomp_rule_add(filter, action, row.call, 1, SCMP_A2(SCMP_CMP_MASKED_EQ, bit, bit)) != 0)
                    return false;
            }
            return true;
    }
    return false;
}

}  // namespace

bool LoadConverterFilter(bool opensFiles)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (filter == nullptr)
        return false;
    bool built = true;
    for (const TFilterRow& row : kRows)
        if (row.who == TWho::Every || (row.who == TWho::Renderer) == opensFiles)
            built = built && AddRow(filter, row);
    built = built && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return built;
}
