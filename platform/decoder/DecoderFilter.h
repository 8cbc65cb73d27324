// The seccomp filter of a decoder process, built with libseccomp: it allows what decoding needs
// (reading and writing its one socket with descriptors passed over it, reading the memory file of
// the bytes it is given, memory mapping without execution, memory files and their seals, futexes, clocks and its decode
// timers, exit) and kills the process at any other call: opening files, sockets, exec, fork and clone, ptrace, kill,
// and the rest.
#pragma once

// Loads the filter for a process whose only descriptor besides stdio is socket. False when the
// kernel refused it.
bool LoadDecoderFilter(int socket);
