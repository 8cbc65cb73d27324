#include "RenameRefusal.h"

#include <cerrno>
#include <cstdio>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool refusing = false;
int refusals = 0;

}  // namespace

RenameRefusal::RenameRefusal() { refusing = true; }
RenameRefusal::~RenameRefusal() { refusing = false; }
int RenameRefusal::Refusals() { return refusals; }

// Defined in the executable, this takes the place of the C library's function for every caller in
// the binary, the statically linked platform layer included.
extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    if (refusing && (flags & RENAME_NOREPLACE) != 0) {
        ++refusals;
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}
