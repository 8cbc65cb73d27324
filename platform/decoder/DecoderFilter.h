// The seccomp filter of a decoder process, built with libseccomp: it allows what decoding needs
// (reading and writing its one socket with descriptors passed over it, reading the memory file of
// the bytes it is given, memory mapping without execution, memory files and their seals, futexes, clocks and its decode
// timers, exit) and kills the process at any other call: opening files, sockets, exec, fork and clone, ptrace, kill,
// and the rest.
#pragma once

// Whether this build's decoders run under the filter. AddressSanitizer, ThreadSanitizer and the
// fuzzer's runtimes open /proc files, write reports and spawn threads of their own, which the filter
// would punish: those builds decode in the same separate process, unfiltered.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kDecoderFiltered = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kDecoderFiltered = false;
#else
inline constexpr bool kDecoderFiltered = true;
#endif
#else
inline constexpr bool kDecoderFiltered = true;
#endif

// Loads the filter for a process whose only descriptor besides stdio is socket. False when the
// kernel refused it.
bool LoadDecoderFilter(int socket);
