// Confining a converter process before it parses its file: stdin (the file's bytes) and the channel
// are its only descriptors besides stderr on /dev/null, it can gain no privileges and cannot be
// traced or dumped, its address space and descriptors are bounded, Landlock (where the kernel has it)
// lets it read only the folders it is given, and a seccomp filter (ConverterFilter.h) ends it at the
// first call that converting does not need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How the converter's reading of files is held in.
enum class TFileConfinement {
    Landlock,   // Landlock: only the folders given can be read, nothing written
    OpenFlags,  // the kernel has no Landlock: the filter lets opens through only read-only
};

// readableFolders: the folders a PDF renderer reads fonts and encodings from; empty for a
// converter that opens nothing. inputBytes: the size of the file mapped from stdin. Any step that
// fails ends the process: a converter never runs unconfined.
TFileConfinement ConfineConverter(const std::vector<std::string>& readableFolders, std::uint64_t inputBytes);

// Starts the picture clock: the process ends when it has used this much processor time from now on.
void StartPictureClock(int seconds);
