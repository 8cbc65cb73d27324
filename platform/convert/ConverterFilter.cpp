#include "platform/convert/ConverterFilter.h"

#include "platform/confinement/SeccompFilter.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <seccomp.h>
#include <sys/mman.h>

#include <iterator>
#include <vector>

namespace {

constexpr TArgumentTest kOnChannel = ArgumentEquals(0, kConverterChannel);
constexpr TArgumentTest kNotChannel = ArgumentDiffers(0, kConverterChannel);
constexpr TArgumentTest kWithoutExec = ArgumentHasNoBitOf(2, PROT_EXEC);  // the protection asked for
// fcntl with this command.
constexpr TArgumentTest FcntlCommand(int command) { return ArgumentEquals(1, static_cast<std::uint64_t>(command)); }
// The first argument (a signal, or prctl's option) is this one.
constexpr TArgumentTest FirstIs(int value) { return ArgumentEquals(0, static_cast<std::uint64_t>(value)); }
// clone of a thread of this process, never of a new process.
constexpr TArgumentTest kThread = ArgumentHasAllBitsOf(0, CLONE_THREAD);
// The flags of an open (third argument) that would write, create or truncate.
constexpr std::uint64_t kWriteFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;

// Every call any converter may make, and why it needs it. Anything else ends the process.
const TFilterRow kEveryConverter[] = {
    {SCMP_SYS(write), kOnChannel},             // its messages and pictures
    {SCMP_SYS(write), kNotChannel, EBADF},     // a library's complaint to stderr: dropped
    {SCMP_SYS(read), kAnyArguments},           // the font files it opened
    {SCMP_SYS(pread64), kAnyArguments},        // the same, at an offset
    {SCMP_SYS(lseek), kAnyArguments},          // the same
    {SCMP_SYS(fstat), kAnyArguments},          // sizes of the files it has open
    {SCMP_SYS(newfstatat), kAnyArguments},     // the same, and the font configuration's checks
    {SCMP_SYS(statx), kAnyArguments},          // the same, as newer C libraries ask
    {SCMP_SYS(close), kAnyArguments},          // files done with
    {SCMP_SYS(mmap), kWithoutExec},            // memory, and fonts mapped: never code
    {SCMP_SYS(mprotect), kWithoutExec},        // the same for a change of protection
    {SCMP_SYS(munmap), kAnyArguments},         // memory given back
    {SCMP_SYS(mremap), kAnyArguments},         // large buffers grown by the allocator
    {SCMP_SYS(brk), kAnyArguments},            // the allocator's heap
    {SCMP_SYS(madvise), kAnyArguments},        // freed memory let go
    {SCMP_SYS(futex), kAnyArguments},          // locks inside the libraries
    {SCMP_SYS(clock_gettime), kAnyArguments},  // clocks of the libraries
    {SCMP_SYS(clock_getres), kAnyArguments},
    {SCMP_SYS(gettimeofday), kAnyArguments},
    {SCMP_SYS(setitimer), kAnyArguments},     // the picture clock, started per picture
    {SCMP_SYS(rt_sigreturn), kAnyArguments},  // back from a signal handler
    {SCMP_SYS(getpid), kAnyArguments},        // the libraries' own bookkeeping
    {SCMP_SYS(gettid), kAnyArguments},
    {SCMP_SYS(sched_getaffinity), kAnyArguments},  // a decoder counting processors
    // libheif's HEVC decoder starts a thread of its own, as any pthread_create does it.
    {SCMP_SYS(clone), kThread},
    {SCMP_SYS(clone3), kAnyArguments, ENOSYS},  // its flags cannot be seen: the C library falls back to clone
    {SCMP_SYS(set_robust_list), kAnyArguments},
    {SCMP_SYS(rseq), kAnyArguments},
    {SCMP_SYS(sched_yield), kAnyArguments},
    {SCMP_SYS(rt_sigprocmask), kAnyArguments},  // signals held while a thread starts
    {SCMP_SYS(prctl), FirstIs(PR_SET_NAME)},    // the AV1 decoder names its threads
    // The C library's own signals for its threads (SIGCANCEL, SIGSETXID); no other handler can be
    // set, so the picture clock's signal always ends the process.
    {SCMP_SYS(rt_sigaction), FirstIs(32)},
    {SCMP_SYS(rt_sigaction), FirstIs(33)},
    {SCMP_SYS(exit), kAnyArguments},  // ending
    {SCMP_SYS(exit_group), kAnyArguments},
};

// A PDF renderer reads fonts, their configuration and poppler's encodings, and writes none.
const TFilterRow kRendererOnly[] = {
    {SCMP_SYS(openat), ArgumentHasNoBitOf(2, kWriteFlags)},
    {SCMP_SYS(getdents64), kAnyArguments},  // the font configuration's folders
    {SCMP_SYS(fcntl), FcntlCommand(F_GETFD)},
    {SCMP_SYS(fcntl), FcntlCommand(F_SETFD)},
    {SCMP_SYS(fcntl), FcntlCommand(F_GETFL)},
    // The font configuration tries to refresh its cache: told no, as a read-only folder would. Each
    // flag is refused by a rule of its own, so that no two rules for openat overlap.
    {SCMP_SYS(openat), ArgumentHasAnyBitOf(2, kWriteFlags), EACCES},
};

// A WebP, HEIF or AVIF reader opens nothing.
const TFilterRow kReaderOnly[] = {
    {SCMP_SYS(openat), kAnyArguments, EACCES},
};

}  // namespace

bool LoadConverterFilter(bool opensFiles)
{
    std::vector<TFilterRow> rows(std::begin(kEveryConverter), std::end(kEveryConverter));
    if (opensFiles)
        rows.insert(rows.end(), std::begin(kRendererOnly), std::end(kRendererOnly));
    else
        rows.insert(rows.end(), std::begin(kReaderOnly), std::end(kReaderOnly));
    return LoadSeccompFilter(rows);
}
