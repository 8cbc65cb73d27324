// A fresh folder for a fuzz target's files, under $TMPDIR (fuzz/run points it into the build folder)
// or /tmp. The caller removes it.
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

inline std::string TemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/frimble-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();  // nowhere to put the files: the run cannot go on
    return pattern;
}
