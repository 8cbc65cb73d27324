// Where the collection lives: the folder Data beside the running program, and files there that the
// whole-file reader takes.
#include "platform/files/FileSystem.h"
#include "store/ImageList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sys/stat.h>

namespace {

TEST(ReadWholeFile, CapKeepsTheLargestRealPageAndTheSampleCollection)
{
    // An A3 page at 600 dpi, one byte a pixel, stored with no compression at all: its rows with their
    // filter bytes, and room for the PNG's chunks.
    EXPECT_GE(kMaxWholeFileBytes, std::uint64_t{7017} * 9933 + 65536);
    for (const auto& entry : std::filesystem::directory_iterator(DataFolder()))
        EXPECT_LE(entry.file_size(), kMaxWholeFileBytes) << entry.path();
}

TEST(DataFolder, IsTheFolderDataBesideTheExecutable)
{
    const std::string folder = DataFolder();
    ASSERT_GE(folder.size(), 7U);
    EXPECT_EQ(folder.front(), '/');
    ASSERT_EQ(folder.substr(folder.size() - 6), "/Data/");

    // The folder above Data holds this very program.
    const std::string besideData = folder.substr(0, folder.size() - 5) + ExtractFileName(ExecutablePath());
    struct stat named {};
    struct stat running {};
    ASSERT_EQ(::stat(besideData.c_str(), &named), 0) << besideData;
    ASSERT_EQ(::stat("/proc/self/exe", &running), 0);
    EXPECT_EQ(named.st_ino, running.st_ino);
    EXPECT_EQ(named.st_dev, running.st_dev);
}

}  // namespace
