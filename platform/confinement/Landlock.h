// Landlock, where the kernel has it: a process restricted to reading files and listing folders beneath
// the folders it is given, and to nothing else of the file system (no writing, creating, renaming,
// linking, truncating or device controls anywhere).
#pragma once

#include <string>
#include <vector>

// Whether the running kernel has Landlock.
bool KernelHasLandlock();

// Restricts the process for good; a folder that does not exist is passed over. Ends the process when
// the kernel refuses (FailConfinement). Only for a kernel that has Landlock.
void RestrictFilesToReading(const std::vector<std::string>& readableFolders);
