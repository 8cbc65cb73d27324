// The concealment of bytes 1 to 10, on a file in place and on a copy in memory.
#include "TestFiles.h"
#include "Unprivileged.h"

#include "platform/base/Exceptions.h"
#include "store/Concealment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one application must give: position i receives the byte from position permutation[i - 1].
Bytes Permuted(const Bytes& original)
{
    // Bytes 0 and 11 onward stay as they are. Bytes 1 to 10 are filled from the permutation's
    // entries, so original needs at least 11 bytes.
    Bytes expected = original;
    for (std::size_t i = 1; i <= 10; ++i)
        expected[i] = original[static_cast<std::size_t>(kConcealmentPermutation[i - 1])];
    return expected;
}

// path is declared after folder, so that it is built from a folder that already exists; each test
// gets a fresh folder.
class ConcealmentOfFileTest : public ::testing::TestWithParam<std::size_t> {
protected:
    TempFolder folder;
    std::string path = folder.Path() + "picture.rzz";
};

TEST_P(ConcealmentOfFileTest, OnceMovesBytesOneToTenOnly)
{
    const Bytes original = CountingBytes(GetParam());
    WriteFile(path, original);
    ToggleConcealment(path);
    const Bytes concealed = ReadFile(path);
    EXPECT_EQ(concealed, Permuted(original));
    // This check passes only if each of bytes 1 to 10 differs from the byte that replaces it.
    for (std::size_t i = 1; i <= 10; ++i)
        EXPECT_NE(concealed[i], original[i]) << "byte " << i << " stayed in place";
}

// A second toggle must undo the first, so the step is its own inverse.
TEST_P(ConcealmentOfFileTest, TwiceChangesNothing)
{
    const Bytes original = CountingBytes(GetParam());
    WriteFile(path, original);
    ToggleConcealment(path);
    ToggleConcealment(path);
    EXPECT_EQ(ReadFile(path), original);
}

// The collection tool conceals files on disk and the viewer reveals copies in memory: the two must
// be the same step.
TEST_P(ConcealmentOfFileTest, FileAndMemoryAgree)
{
    Bytes inMemory = CountingBytes(GetParam());
    WriteFile(path, inMemory);
    ToggleConcealment(path);
    // The in-memory copy starts from the same bytes as the file, so after one toggle each the two
    // must match.
    ToggleConcealment(std::span<std::uint8_t>(inMemory));
    EXPECT_EQ(ReadFile(path), inMemory);
}

// 11 bytes is the least that holds bytes 1 to 10; 12 and 300 add bytes that must stay untouched.
INSTANTIATE_TEST_SUITE_P(Sizes, ConcealmentOfFileTest, ::testing::Values(11U, 12U, 300U));

class TooShortTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(TooShortTest, FileRaisesReadBeyondEndAndIsLeftAlone)
{
    TempFolder folder;
    const std::string path = folder.Path() + "short.rzz";
    const Bytes original = CountingBytes(GetParam());
    WriteFile(path, original);
    try {
        ToggleConcealment(path);
        // Reached only when no exception was raised.
        ADD_FAILURE() << "no error for a file of " << GetParam() << " bytes";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), path + ": Read beyond end of file");
    }
    // The file must be unchanged whether or not the toggle raised.
    EXPECT_EQ(ReadFile(path), original);
}

TEST_P(TooShortTest, MemoryRaisesReadBeyondEndAndIsLeftAlone)
{
    const Bytes original = CountingBytes(GetParam());
    Bytes bytes = original;
    // A buffer shorter than 11 bytes must raise without any partial change.
    EXPECT_THROW(ToggleConcealment(std::span<std::uint8_t>(bytes)), EInOutError);
    EXPECT_EQ(bytes, original);
}

// Every size here is short of the 11 bytes needed.
INSTANTIATE_TEST_SUITE_P(Sizes, TooShortTest, ::testing::Values(0U, 5U, 10U));

TEST(Concealment, MissingFileIsQuietlyLeftMissing)
{
    TempFolder folder;
    const std::string path = folder.Path() + "missing.rzz";
    // The missing file must not be created by the toggle.
    EXPECT_NO_THROW(ToggleConcealment(path));
    EXPECT_FALSE(Exists(path));
}

TEST(Concealment, FolderIsQuietlyLeftAlone)
{
    TempFolder folder;
    EXPECT_NO_THROW(ToggleConcealment(folder.Path()));
}

TEST(Concealment, ReadOnlyFileIsQuietlyLeftAlone)
{
    TempFolder folder;
    const std::string path = folder.Path() + "locked.rzz";
    const Bytes original = CountingBytes(40);
    WriteFile(path, original);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // The folder is opened up so that the unprivileged run can reach the file.
    OpenToEveryone(folder.Path());
    // Root may write to a read-only file: the toggle runs as an ordinary user.
    const int thrown = RunUnprivileged([&] {
        try {
            ToggleConcealment(path);
            return 0;
        } catch (...) {
            return 1;
        }
    });
    // Quiet means no exception; the bytes must also stay as they were.
    EXPECT_EQ(thrown, 0);
    EXPECT_EQ(ReadFile(path), original);
}

}  // namespace
