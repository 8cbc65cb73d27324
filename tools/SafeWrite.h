// Writing picture files so that a crash at any moment leaves either nothing or the whole file under its
// final name: the bytes go to a temporary file in the same folder, are flushed to disk, and only then
// renamed. The temporary name never ends in ".rzz", ".gif" or ".png", so the program never takes one in.
#pragma once

#include "platform/base/Exceptions.h"

#include <cstdint>
#include <span>
#include <string>

// The target name is taken; nothing was written.
class ENameTaken : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// Writes bytes as a new file at path and never replaces an existing one (ENameTaken). Other failures
// raise EInOutError: "<folder>: cannot write here: <reason>" when the folder refuses a new file, and
// "<path>: cannot write: <reason>" later on. No temporary file is left behind on either path.
void WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Replaces the content of the existing file at path with bytes in one step, keeping its permission
// bits (and its owner where the system lets us). Raises EInOutError as WriteNewFile does.
void ReplaceFileContent(const std::string& path, std::span<const std::uint8_t> bytes);

// Whether a name is one of ours that a crash or a kill left behind; such a file can be removed.
bool IsTemporaryName(const std::string& name);
