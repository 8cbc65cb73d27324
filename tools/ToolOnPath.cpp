#include "tools/ToolOnPath.h"

#include "platform/files/FileSystem.h"
#include "tools/Report.h"

#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether two paths lead, through any links, to one file.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// What the shell runs for the bare name: the first executable regular file of that name along PATH
// (an empty entry is the current folder), or "" when there is none or PATH is not set.
std::string FoundOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return {};
    std::string_view rest(path);
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string folder(rest.substr(0, colon));
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

std::string ToolCommandName()
{
    const std::string found = FoundOnPath(kToolName);
    if (!found.empty() && SameFile(found, "/proc/self/exe"))
        return kToolName;
    return ExecutablePath();  // the real path, free of links
}
