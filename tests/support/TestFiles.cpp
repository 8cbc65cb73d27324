/*
 * Implements the shared file helpers with POSIX calls and std::filesystem. TempFolder makes a
 * uniquely named folder with mkdtemp and removes it in its destructor, and the write and read
 * helpers throw on failure. The listing helpers read a directory in its own order.
 * WaitUntilSettled compares the files' change times with the coarse real-time clock.
 */
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <time.h>

TempFolder::TempFolder()
{
    // mkdtemp replaces the six Xs in place, so pattern becomes the new folder's path.
    std::string pattern = (std::filesystem::temp_directory_path() / "frimble-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern + "/";
}

TempFolder::~TempFolder()
{
    // Tests may leave folders without write or search permission; give them back before removing.
    std::error_code ignored;
    // Errors are swallowed so the destructor cannot throw. Each folder gets owner permissions
    // while the iterator stands on it, before incrementing descends into it.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Links to folders are skipped, so no permissions are changed outside the tree.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    // The iterator does not visit the root itself, so it gets its permissions here.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One check after the write covers both a failed open and a failed write.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // Reads the whole file as bytes; an empty file gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path)
{
    struct stat info {};
    // lstat checks a link itself rather than its target, which is why dangling links count as
    // existing.
    return ::lstat(path.c_str(), &info) == 0;
}

// ASSERT_EQ in a void helper returns only from MakeFolder on failure; the calling test goes on,
// marked as failed.
void MakeFolder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }

std::vector<std::string> DirectoryOrder(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* directory = ::opendir(folder.c_str());
    // A missing or unreadable folder gives an empty list rather than an error.
    if (directory == nullptr)
        return names;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(directory);
    return names;
}

std::vector<std::string> SortedNames(const std::string& folder)
{
    std::vector<std::string> names = DirectoryOrder(folder);
    std::sort(names.begin(), names.end());
    return names;
}

Bytes CountingBytes(std::size_t n)
{
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

void WaitUntilSettled(const std::string& folder)
{
    // Gives a timespec in nanoseconds, so seconds and sub-second parts compare as one number.
    const auto ns = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; };
    long long latest = 0;
    for (const std::string& name : DirectoryOrder(folder)) {
        struct stat info {};
        // folder + name assumes folder ends in a separator, as TempFolder's Path() does.
        if (::lstat((folder + name).c_str(), &info) == 0)
            latest = std::max(latest, ns(info.st_ctim));
    }
    // Polls every millisecond until the coarse real-time clock reads later than the newest change
    // time. An empty folder leaves latest at 0, so the call returns at once.
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (ns(now) > latest)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
