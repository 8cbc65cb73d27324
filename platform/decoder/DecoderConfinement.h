// Confining a fresh decoder process before it reads its first request: its socket is its only
// descriptor, it holds no privilege (DecoderPrivileges.h) and can gain none, cannot be traced or
// dumped, its address space is bounded, and a seccomp filter (DecoderFilter.h) ends it at the first
// system call that decoding does not need.
#pragma once

// The socket's number once confined (3). Any step that fails ends the process: a decoder never
// serves unconfined. Sanitizer builds, whose runtimes open files and map shadow memory of terabytes,
// leave out the filter and the address-space bound (FilteredBuild.h says when).
int ConfineDecoder(int socket);
