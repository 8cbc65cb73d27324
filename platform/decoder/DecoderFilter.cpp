#include "platform/decoder/DecoderFilter.h"

#include <fcntl.h>
#include <seccomp.h>
#include <sys/mman.h>

#include <initializer_list>

namespace {

bool Allow(scmp_filter_ctx filter, int call) { return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0; }

bool AllowOn(scmp_filter_ctx filter, int call, int socket)
{
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(socket))) ==
           0;
}

// A mapping or protection change that asks for no execution: a picture's bytes never become code.
bool AllowWithoutExec(scmp_filter_ctx filter, int call)
{
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
}

bool AllowFcntl(scmp_filter_ctx filter, int command)
{
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(fcntl), 1,
                            SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(command))) == 0;
}

}  // namespace

bool LoadDecoderFilter(int socket)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (filter == nullptr)
        return false;
    bool built = true;
    for (const int call : {SCMP_SYS(recvmsg), SCMP_SYS(sendmsg)})
        built = built && AllowOn(filter, call, socket);
    for (const int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)})
        built = built && AllowWithoutExec(filter, call);
    for (const int command : {F_ADD_SEALS, F_GET_SEALS, F_DUPFD_CLOEXEC})
        built = built && AllowFcntl(filter, command);
    for (const int call : {
             SCMP_SYS(poll),
             SCMP_SYS(ppoll),    // waiting for the socket
             SCMP_SYS(pread64),  // the request's bytes, from the memory file that came with it
             SCMP_SYS(munmap),        SCMP_SYS(mremap),       SCMP_SYS(brk),
             SCMP_SYS(madvise),  // memory
             SCMP_SYS(memfd_create),  SCMP_SYS(ftruncate),
             SCMP_SYS(close),  // the pixels' memory files
             SCMP_SYS(futex),  // locks inside the libraries
             SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday), SCMP_SYS(clock_nanosleep),
             SCMP_SYS(setitimer),  // the decode clock
             SCMP_SYS(rt_sigreturn),  SCMP_SYS(exit),         SCMP_SYS(exit_group),
         })
        built = built && Allow(filter, call);
    built = built && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return built;
}
