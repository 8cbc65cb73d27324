// The seccomp filter of a converter process, built with libseccomp as the decoders' is: it allows
// reading, writing its one channel (standard output), memory without execution, futexes, clocks and
// its picture timer, and for a PDF renderer opening files read-only (the font folders, which Landlock
// narrows to where the kernel has it); it refuses an open for writing, and kills the process at any
// other call: sockets, exec, fork, ptrace, kill and the rest.
#pragma once

// Whether this build's converters run under the filter and the address-space bound: sanitizer and
// fuzzer runtimes open files, map terabytes of shadow memory and start threads of their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kConverterFiltered = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kConverterFiltered = false;
#else
inline constexpr bool kConverterFiltered = true;
#endif
#else
inline constexpr bool kConverterFiltered = true;
#endif

// The converter's channel: its standard output.
inline constexpr int kConverterChannel = 1;

// Loads the filter; opensFiles lets read-only opens through. False when the kernel refused it.
bool LoadConverterFilter(bool opensFiles);
