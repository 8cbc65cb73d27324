// File system services: the executable's own path, path pieces, reading a whole file, directory
// search with a wildcard pattern and an attribute mask, and a rename that never replaces a file.
// POSIX only; names are byte strings as the file system gives them.
#pragma once

#include "platform/base/Limits.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Attribute bits of a search entry; the mask faAnyFile admits every kind of entry.
inline constexpr int faReadOnly = 0x01;
inline constexpr int faHidden = 0x02;
inline constexpr int faSysFile = 0x04;
inline constexpr int faVolumeID = 0x08;
inline constexpr int faDirectory = 0x10;
inline constexpr int faArchive = 0x20;
inline constexpr int faAnyFile = 0x3F;

// The full path of the running executable (from /proc/self/exe).
std::string ExecutablePath();
// The folder part of a path, with its trailing separator ("" when there is none).
std::string ExtractFilePath(const std::string& path);
std::string ExtractFileName(const std::string& path);
// The extension of the name part, from its last dot on ("" when the name has no dot).
std::string ExtractFileExt(const std::string& path);
// The path with the extension of its name replaced by ext (which carries its dot); a name without a
// dot gets ext appended.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// What one stat of a file says about which file it is and which version of it: the same values twice
// mean the same bytes, as far as the file system can tell. Any write, truncation or change of the
// file's times moves its change time, which no caller can set back.
struct TFileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;  // nanoseconds since the epoch
    std::int64_t ChangedNs = 0;   // nanoseconds since the epoch
    friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

// The identity of the regular file at path (links followed); false when there is none or it is not a
// regular file.
bool FileIdentity(const std::string& path, TFileIdentity& identity);
// The identity of the regular file open at descriptor fd; false when it is not a regular file.
bool DescriptorIdentity(int fd, TFileIdentity& identity);

// Which file a whole read took its bytes from: the descriptor's identity as it was opened and once
// everything was read. Only the descriptor says which file the bytes are from: the path may name
// another file by then (a folder exchanged, a link flipped).
struct TReadIdentity {
    bool Known = false;  // false when the system could not say (nothing read yet, a failed fstat)
    TFileIdentity Opened;
    TFileIdentity Read;  // after the last byte
};

// The whole content of a file of at most maxBytes, read through one descriptor. Raises EInOutError
// "<path>: <what failed>: <reason>"; a larger file is refused before any of it is read ("<path>:
// cannot read: too large (N bytes, at most M)"), and so is one that grows past maxBytes as it is read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes = kMaxWholeFileBytes);
// The same, telling which file the bytes were read from (fstat of the descriptor read).
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, TReadIdentity& identity,
                                        std::uint64_t maxBytes = kMaxWholeFileBytes);

// The clock the file system stamps changes with (its coarse tick), in nanoseconds since the epoch. A
// file whose change time is earlier than this reading cannot change again without a new change time.
std::int64_t FileClockNow();

// Renames from to to, failing (false, errno kept) rather than replacing an existing file of the target
// name, also on file systems that refuse renameat2's RENAME_NOREPLACE.
bool RenameFileNoReplace(const std::string& from, const std::string& to);

struct TSearchRec {
    std::string Name;  // the entry's name alone, as the directory gave it
    int Attr = 0;      // fa* bits
};

// One directory search: the entries of folder whose names match pattern ('*' and '?' wildcards,
// letter case ignored) and whose attributes fall within the mask; "." and ".." are never listed.
// Entries come in the directory's own order. The search is closed when the object goes.
class TDirectorySearch {
public:
    TDirectorySearch(const std::string& folder, const std::string& pattern, int attributeMask);
    ~TDirectorySearch();
    TDirectorySearch(const TDirectorySearch&) = delete;
    TDirectorySearch& operator=(const TDirectorySearch&) = delete;

    // The next matching entry; false when the search has run out (or the folder cannot be read).
    bool Next(TSearchRec& entry);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether name matches a pattern of '*' and '?' wildcards, ignoring ASCII letter case.
bool MatchesMask(const std::string& name, const std::string& pattern);
