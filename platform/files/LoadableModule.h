// Modules of the program's own: shared objects in the folder "modules" beside its executable (a folder
// of their own, so that the system's library cache never takes them for libraries), loaded the first time
// something in one of them is asked for and kept loaded for the rest of the run. They keep a part that
// most runs never use (printing, with the print system's libraries) out of the program's start.
// A module finds what it needs of the program (the platform's pictures, controls and application) in
// the executable itself, which exports its symbols for it.
#pragma once

#include <string>

// The folder the modules are looked for in, with its trailing separator.
std::string ModuleFolder();
// The address of the function named entry in the module file moduleFile (a name in ModuleFolder());
// the module is loaded the first time. Raises EInOutError "<module's path>: <why it is unusable>" when
// it is missing, cannot be loaded, or has no such function.
void* ModuleFunction(const std::string& moduleFile, const char* entry);
