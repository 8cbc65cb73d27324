#include "platform/files/LoadableModule.h"

#include "platform/base/Exceptions.h"
#include "platform/files/FileSystem.h"

#include <dlfcn.h>

#include <string>

std::string ModuleFolder() { return ExtractFilePath(ExecutablePath()) + "modules/"; }

void* ModuleFunction(const std::string& moduleFile, const char* entry)
{
    const std::string path = ModuleFolder() + moduleFile;
    // Every symbol bound at once: a module built against another program fails here, with its reason,
    // rather than in the middle of what it was asked to do. A module loaded once is not loaded again.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* error = dlerror();
        std::string reason = error != nullptr ? error : "unknown reason";
        // The loader's words begin with the path, which the message names already.
        if (reason.starts_with(path + ": "))
            reason.erase(0, path.size() + 2);
        throw EInOutError(path + ": cannot be loaded: " + reason);
    }
    void* function = dlsym(module, entry);
    if (function == nullptr)
        throw EInOutError(path + ": has no " + entry);
    return function;
}
