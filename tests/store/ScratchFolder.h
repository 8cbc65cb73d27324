// ScratchFolder: a fresh folder under the system's temporary directory for one test, removed with
// everything in it when the test ends, and the small file helpers the store's tests share.
// Paths are byte strings, as the store sees them; Path() ends in a separator like a data folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }  // with its trailing separator

private:
    std::string path_;
};

using Bytes = std::vector<std::uint8_t>;

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);  // fails the test (and returns nothing) when it cannot
bool Exists(const std::string& path);     // any kind of entry, dangling links included
void MakeFolder(const std::string& path);

// The names in a folder, "." and ".." left out, in the directory's own order.
std::vector<std::string> DirectoryOrder(const std::string& folder);
// The same names sorted, for comparing what a folder holds.
std::vector<std::string> SortedNames(const std::string& folder);

// Bytes 0, 1, 2 ... n - 1 (mod 256): every one of the first 256 differs from its neighbours.
Bytes CountingBytes(std::size_t n);
