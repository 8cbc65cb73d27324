#include "platform/decoder/DecoderFilter.h"

#include <fcntl.h>
#include <seccomp.h>
#include <sys/mman.h>

namespace {

// What a row lets through of a call's arguments.
enum class TArguments {
    Any,
    OnSocket,     // the first argument is the decoder's socket
    WithoutExec,  // the protection (third argument) asks for no execution
    Command,      // fcntl with the command the row names
};

struct TFilterRow {
    int call;
    TArguments arguments;
    int command = 0;  // for TArguments::Command
};

// Every call a decoder may make, and why it needs it. Anything else ends the process.
const TFilterRow kAllowed[] = {
    {SCMP_SYS(recvmsg), TArguments::OnSocket},                // a request, with the memory file of its bytes
    {SCMP_SYS(sendmsg), TArguments::OnSocket},                // the answer, with the memory file of its pixels
    {SCMP_SYS(poll), TArguments::Any},                        // waiting for the socket
    {SCMP_SYS(ppoll), TArguments::Any},                       // the same, as some C libraries call it
    {SCMP_SYS(pread64), TArguments::Any},                     // the request's bytes, from their memory file
    {SCMP_SYS(mmap), TArguments::WithoutExec},                // memory: a picture's bytes never become code
    {SCMP_SYS(mprotect), TArguments::WithoutExec},            // the same for a change of protection
    {SCMP_SYS(munmap), TArguments::Any},                      // memory given back
    {SCMP_SYS(mremap), TArguments::Any},                      // large buffers grown by the allocator
    {SCMP_SYS(brk), TArguments::Any},                         // the allocator's heap
    {SCMP_SYS(madvise), TArguments::Any},                     // huge pages, and freed memory let go
    {SCMP_SYS(memfd_create), TArguments::Any},                // the pixels' memory files
    {SCMP_SYS(ftruncate), TArguments::Any},                   // sizing them
    {SCMP_SYS(fcntl), TArguments::Command, F_ADD_SEALS},      // sealing them before the program maps them
    {SCMP_SYS(fcntl), TArguments::Command, F_GET_SEALS},      // reading a memory file's seals, which changes nothing
    {SCMP_SYS(fcntl), TArguments::Command, F_DUPFD_CLOEXEC},  // a descriptor of one to hand over
    {SCMP_SYS(close), TArguments::Any},                       // memory files handed over or let go
    {SCMP_SYS(futex), TArguments::Any},                       // locks inside the libraries
    {SCMP_SYS(clock_gettime), TArguments::Any},               // clocks and sleeps of the libraries
    {SCMP_SYS(clock_getres), TArguments::Any},
    {SCMP_SYS(gettimeofday), TArguments::Any},
    {SCMP_SYS(clock_nanosleep), TArguments::Any},
    {SCMP_SYS(setitimer), TArguments::Any},     // the decode clock, started and stopped per request
    {SCMP_SYS(rt_sigreturn), TArguments::Any},  // back from a signal handler
    // A stop and continue, a debugger's attach or a freeze at suspend interrupts a wait (poll, a
    // timed futex, a sleep); the kernel goes on with it through this call, on the decoder's behalf.
    {SCMP_SYS(restart_syscall), TArguments::Any},
    {SCMP_SYS(exit), TArguments::Any},  // ending, when the program has gone
    {SCMP_SYS(exit_group), TArguments::Any},
};

bool AddRow(scmp_filter_ctx filter, const TFilterRow& row, int socket)
{
    switch (row.arguments) {
        case TArguments::Any:
            return seccomp_rule_add(filter, SCMP_ACT_ALLOW, row.call, 0) == 0;
        case TArguments::OnSocket:
            return seccomp_rule_add(filter, SCMP_ACT_ALLOW, row.call, 1,
                                    SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(socket))) == 0;
        case TArguments::WithoutExec:
            return seccomp_rule_add(filter, SCMP_ACT_ALLOW, row.call, 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) ==
                   0;
        case TArguments::Command:
            return seccomp_rule_add(filter, SCMP_ACT_ALLOW, row.call, 1,
                                    SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(row.command))) == 0;
    }
    return false;
}

}  // namespace

bool LoadDecoderFilter(int socket)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (filter == nullptr)
        return false;
    bool built = true;
    for (const TFilterRow& row : kAllowed)
        built = built && AddRow(filter, row, socket);
    built = built && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return built;
}
