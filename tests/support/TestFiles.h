// The file helpers every suite shares: a fresh folder under the system's temporary directory for one
// test, removed with everything in it when the test ends, and writing, reading and listing files.
// Paths are byte strings, as the store sees them; Path() ends in a separator like a data folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }  // with its trailing separator

private:
    std::string path_;
};

using Bytes = std::vector<std::uint8_t>;

// Both fail the test with the file's name (an exception) when the file cannot be written or opened.
void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
bool Exists(const std::string& path);  // any kind of entry, dangling links included
void MakeFolder(const std::string& path);

// The names in a folder, "." and ".." left out, in the directory's own order.
std::vector<std::string> DirectoryOrder(const std::string& folder);
// The same names sorted, for comparing what a folder holds.
std::vector<std::string> SortedNames(const std::string& folder);

// Waits until the file system's clock has left the tick of the last change of every file in folder:
// only then may a reader keep what it read from them, since a change within the same tick could leave
// a file's times as they were. Tests of kept pictures call it once their files are written.
void WaitUntilSettled(const std::string& folder);

// Bytes 0, 1, 2 ... n - 1 (mod 256): every one of the first 256 differs from its neighbours.
Bytes CountingBytes(std::size_t n);
