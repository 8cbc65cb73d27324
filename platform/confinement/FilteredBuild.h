// Whether this build's confined processes run under their seccomp filter and address-space bound.
// AddressSanitizer, ThreadSanitizer and the fuzzer's runtimes open /proc files, write reports, map
// terabytes of shadow memory and start threads of their own, which the filter and the bound would
// punish: those builds run the same separate processes, unfiltered.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kFilteredBuild = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kFilteredBuild = false;
#else
inline constexpr bool kFilteredBuild = true;
#endif
#else
inline constexpr bool kFilteredBuild = true;
#endif
