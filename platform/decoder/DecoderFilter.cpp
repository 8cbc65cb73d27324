#include "platform/decoder/DecoderFilter.h"

#include "platform/confinement/SeccompFilter.h"

#include <fcntl.h>
#include <seccomp.h>
#include <sys/mman.h>

#include <cstdint>

bool LoadDecoderFilter(int socket)
{
    const TArgumentTest onSocket = ArgumentEquals(0, static_cast<std::uint64_t>(socket));
    constexpr TArgumentTest kWithoutExec = ArgumentHasNoBitOf(2, PROT_EXEC);  // the protection asked for
    constexpr auto fcntlCommand = [](int command) { return ArgumentEquals(1, static_cast<std::uint64_t>(command)); };

    // Every call a decoder may make, and why it needs it. Anything else ends the process.
    const TFilterRow allowed[] = {
        {SCMP_SYS(recvmsg), onSocket},                     // a request, with the memory file of its bytes
        {SCMP_SYS(sendmsg), onSocket},                     // the answer, with the memory file of its pixels
        {SCMP_SYS(poll), kAnyArguments},                   // waiting for the socket
        {SCMP_SYS(ppoll), kAnyArguments},                  // the same, as some C libraries call it
        {SCMP_SYS(pread64), kAnyArguments},                // the request's bytes, from their memory file
        {SCMP_SYS(mmap), kWithoutExec},                    // memory: a picture's bytes never become code
        {SCMP_SYS(mprotect), kWithoutExec},                // the same for a change of protection
        {SCMP_SYS(munmap), kAnyArguments},                 // memory given back
        {SCMP_SYS(mremap), kAnyArguments},                 // large buffers grown by the allocator
        {SCMP_SYS(brk), kAnyArguments},                    // the allocator's heap
        {SCMP_SYS(madvise), kAnyArguments},                // huge pages, and freed memory let go
        {SCMP_SYS(memfd_create), kAnyArguments},           // the pixels' memory files
        {SCMP_SYS(ftruncate), kAnyArguments},              // sizing them
        {SCMP_SYS(fcntl), fcntlCommand(F_ADD_SEALS)},      // sealing them before the program maps them
        {SCMP_SYS(fcntl), fcntlCommand(F_GET_SEALS)},      // reading a memory file's seals, which changes nothing
        {SCMP_SYS(fcntl), fcntlCommand(F_DUPFD_CLOEXEC)},  // a descriptor of one to hand over
        {SCMP_SYS(close), kAnyArguments},                  // memory files handed over or let go
        {SCMP_SYS(futex), kAnyArguments},                  // locks inside the libraries
        {SCMP_SYS(clock_gettime), kAnyArguments},          // clocks and sleeps of the libraries
        {SCMP_SYS(clock_getres), kAnyArguments},
        {SCMP_SYS(gettimeofday), kAnyArguments},
        {SCMP_SYS(clock_nanosleep), kAnyArguments},
        {SCMP_SYS(setitimer), kAnyArguments},     // the decode clock, started and stopped per request
        {SCMP_SYS(rt_sigreturn), kAnyArguments},  // back from a signal handler
        // A stop and continue, a debugger's attach or a freeze at suspend interrupts a wait (poll, a
        // timed futex, a sleep); the kernel goes on with it through this call, on the decoder's behalf.
        {SCMP_SYS(restart_syscall), kAnyArguments},
        {SCMP_SYS(exit), kAnyArguments},  // ending, when the program has gone
        {SCMP_SYS(exit_group), kAnyArguments},
    };
    return LoadSeccompFilter(allowed);
}
