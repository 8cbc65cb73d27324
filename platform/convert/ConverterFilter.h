// The seccomp filter of a converter process, built with libseccomp as the decoders' is: it allows
// reading, writing its one channel (standard output), memory without execution, futexes, clocks and
// its picture timer, and for a PDF renderer opening files read-only (the font folders, which Landlock
// narrows to where the kernel has it); it refuses an open for writing, and kills the process at any
// other call: sockets, exec, fork, ptrace, kill and the rest.
#pragma once

// The converter's channel: its standard output.
inline constexpr int kConverterChannel = 1;

// Loads the filter; opensFiles lets read-only opens through. False when the kernel refused it.
bool LoadConverterFilter(bool opensFiles);
