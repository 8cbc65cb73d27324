// The file system services the collection stands on: wildcard matching, directory search with its
// attribute mask, the rename that never replaces, reading a whole file within a size cap, and the
// descriptors that close themselves.
#include "RenameRefusal.h"
#include "TestFiles.h"
#include "Unprivileged.h"

#include "platform/base/Exceptions.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileSystem.h"
#include "platform/files/SharedBytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct MaskCase {
    const char* name;
    const char* pattern;
    bool matches;
};

// Failure messages name the row rather than dumping its bytes.
void PrintTo(const MaskCase& c, std::ostream* out) { *out << '"' << c.name << "\" against \"" << c.pattern << '"'; }

class MatchesMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MatchesMaskTest, MatchesWildcardsIgnoringLetterCase)
{
    const MaskCase& c = GetParam();
    EXPECT_EQ(MatchesMask(c.name, c.pattern), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchesMaskTest,
    ::testing::Values(MaskCase{"cat.png", "*.PNG", true}, MaskCase{"DOG.GIF", "*.gif", true},
                      MaskCase{"a.rzz", "*.rzz", true}, MaskCase{".rzz", "*.rzz", true},  // '*' matches nothing at all
                      MaskCase{"a.gifx", "*.gif", false},  // the extension must end the name
                      MaskCase{"a.gif.bak", "*.gif", false},
                      MaskCase{"a.png.gif", "*.gif", true},  // '*' takes dots too
                      MaskCase{"agif", "*.gif", false}, MaskCase{"x.rz", "*.rzz", false},
                      MaskCase{"b.rzz", "?.rzz", true}, MaskCase{"bb.rzz", "?.rzz", false},
                      MaskCase{"\xff\xfe.GIF", "*.gif", true},  // names are bytes, not text in some encoding
                      MaskCase{"\xc3\x89T\xc3\x89.png", "*.PNG", true}, MaskCase{"", "*", true},
                      MaskCase{"a", "", false}));

// One folder with an entry of every kind the data folder can meet.
class DirectorySearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(folder.Path() + "plain.rzz", {1});
        WriteFile(folder.Path() + ".hidden.rzz", {2});
        MakeFolder(folder.Path() + "sub.rzz");
        ASSERT_EQ(::symlink("sub.rzz", (folder.Path() + "linked.rzz").c_str()), 0);
        ASSERT_EQ(::symlink("nowhere", (folder.Path() + "dangling.rzz").c_str()), 0);
        WriteFile(folder.Path() + "other.txt", {3});
    }

    std::map<std::string, int> Search(const std::string& pattern, int mask) const
    {
        std::map<std::string, int> found;
        TDirectorySearch search(folder.Path(), pattern, mask);
        TSearchRec entry;
        while (search.Next(entry))
            EXPECT_TRUE(found.emplace(entry.Name, entry.Attr).second) << entry.Name << " listed twice";
        return found;
    }

    TempFolder folder;
};

TEST_F(DirectorySearchTest, AnyFileListsEveryKindOfEntryWithItsAttributes)
{
    const std::map<std::string, int> expected = {
        {"plain.rzz", faArchive},
        {".hidden.rzz", faArchive | faHidden},
        {"sub.rzz", faDirectory},
        {"linked.rzz", faDirectory},               // a link stands for what it points to
        {"dangling.rzz", faArchive | faReadOnly},  // nothing there to write to
    };
    EXPECT_EQ(Search("*.rzz", faAnyFile), expected);
}

TEST_F(DirectorySearchTest, MaskWithoutDirectoryOrHiddenKeepsThoseOut)
{
    std::map<std::string, int> found = Search("*.rzz", faArchive | faReadOnly);
    EXPECT_EQ(found.count("plain.rzz"), 1U);
    EXPECT_EQ(found.count("dangling.rzz"), 1U);
    EXPECT_EQ(found.count("sub.rzz"), 0U);
    EXPECT_EQ(found.count("linked.rzz"), 0U);
    EXPECT_EQ(found.count(".hidden.rzz"), 0U);
}

TEST_F(DirectorySearchTest, ReadOnlyFileIsMarkedAndStillListed)
{
    ASSERT_EQ(::chmod((folder.Path() + "plain.rzz").c_str(), 0444), 0);
    OpenToEveryone(folder.Path());
    // Every file is writable for root: the search runs as an ordinary user.
    const int attributes = RunUnprivileged([&] {
        const std::map<std::string, int> found = Search("plain.rzz", faArchive);
        return found.count("plain.rzz") == 1 ? found.at("plain.rzz") : 0x7f;
    });
    EXPECT_EQ(attributes, faArchive | faReadOnly);
}

TEST_F(DirectorySearchTest, EntriesComeInTheDirectorysOwnOrder)
{
    for (int i = 0; i < 20; ++i)
        WriteFile(folder.Path() + "n" + std::to_string(i), {});
    std::vector<std::string> found;
    TDirectorySearch search(folder.Path(), "*", faAnyFile);
    TSearchRec entry;
    while (search.Next(entry))
        found.push_back(entry.Name);
    EXPECT_EQ(found, DirectoryOrder(folder.Path()));
}

TEST(DirectorySearch, MissingFolderFindsNothing)
{
    TempFolder folder;
    TDirectorySearch search(folder.Path() + "missing/", "*", faAnyFile);
    TSearchRec entry;
    EXPECT_FALSE(search.Next(entry));
    EXPECT_FALSE(search.Next(entry));
}

// The rename runs on renameat2 where the file system takes RENAME_NOREPLACE, on link and unlink
// where it refuses the flag; both must behave the same way.
class RenameFileNoReplaceTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam())
            refusal = std::make_unique<RenameRefusal>();
        refusalsBefore = RenameRefusal::Refusals();
    }

    // The path the test meant to take really ran.
    void TearDown() override
    {
        if (GetParam()) {
            EXPECT_GT(RenameRefusal::Refusals(), refusalsBefore) << "the link-then-unlink path did not run";
        }
    }

    TempFolder folder;
    std::unique_ptr<RenameRefusal> refusal;
    int refusalsBefore = 0;
};

TEST_P(RenameFileNoReplaceTest, RenamesToAFreeName)
{
    const std::string from = folder.Path() + "a.gif";
    const std::string to = folder.Path() + "a.rzz";
    WriteFile(from, {1, 2, 3});
    EXPECT_TRUE(RenameFileNoReplace(from, to));
    EXPECT_FALSE(Exists(from));
    EXPECT_EQ(ReadFile(to), (Bytes{1, 2, 3}));
}

TEST_P(RenameFileNoReplaceTest, NeverReplacesAnExistingFile)
{
    const std::string from = folder.Path() + "x.gif";
    const std::string to = folder.Path() + "x.rzz";
    WriteFile(from, {1, 2, 3});
    WriteFile(to, {9, 8, 7, 6});
    errno = 0;
    EXPECT_FALSE(RenameFileNoReplace(from, to));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile(from), (Bytes{1, 2, 3}));
    EXPECT_EQ(ReadFile(to), (Bytes{9, 8, 7, 6}));
    EXPECT_EQ(SortedNames(folder.Path()), (std::vector<std::string>{"x.gif", "x.rzz"}));
}

// A folder moves where renameat2 takes the flag; link cannot move one, so there it stays whole
// under its old name. Either way nothing is lost and no second name appears.
TEST_P(RenameFileNoReplaceTest, FolderMovesOrStaysWhole)
{
    const std::string from = folder.Path() + "z.gif";
    const std::string to = folder.Path() + "z.rzz";
    MakeFolder(from);
    WriteFile(from + "/inside", {5});
    const bool moved = RenameFileNoReplace(from, to);
    EXPECT_EQ(moved, !GetParam());
    EXPECT_EQ(ReadFile((moved ? to : from) + "/inside"), Bytes{5});
    EXPECT_EQ(DirectoryOrder(folder.Path()).size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Paths, RenameFileNoReplaceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& path) {
                             return path.param ? std::string("LinkThenUnlink") : std::string("RenameAt2");
                         });

long PeakResidentKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Sparse files: they take no room on the disc, but reading one whole would take all of its size.
struct OversizedCase {
    const char* title;
    std::uint64_t size;
};

void PrintTo(const OversizedCase& c, std::ostream* out) { *out << c.title; }

class OversizedFileTest : public ::testing::TestWithParam<OversizedCase> {};

TEST_P(OversizedFileTest, IsRefusedBeforeAnyOfItIsRead)
{
    TempFolder folder;
    const std::string path = folder.Path() + "big.rzz";
    WriteFile(path, {});
    if (::truncate(path.c_str(), static_cast<off_t>(GetParam().size)) != 0)
        GTEST_SKIP() << "this file system cannot hold a file of " << GetParam().size << " bytes";
    const long before = PeakResidentKb();
    try {
        ReadWholeFile(path);
        ADD_FAILURE() << "a file of " << GetParam().size << " bytes was read";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), path + ": cannot read: too large (" + std::to_string(GetParam().size) +
                                             " bytes, at most " + std::to_string(kMaxWholeFileBytes) + ")");
    }
    EXPECT_LT(PeakResidentKb() - before, 16 * 1024) << "kilobytes taken while refusing the file";
}

INSTANTIATE_TEST_SUITE_P(Sparse, OversizedFileTest,
                         ::testing::Values(OversizedCase{"OneByteOverTheCap", kMaxWholeFileBytes + 1},
                                           OversizedCase{"FourGigabytes", std::uint64_t{4} << 30},
                                           OversizedCase{"TenTerabytes", std::uint64_t{10} << 40}),
                         [](const auto& entry) { return std::string(entry.param.title); });

TEST(ReadWholeFile, ReadsAFileOfExactlyTheCapAndRefusesOneByteMore)
{
    TempFolder folder;
    const Bytes content = CountingBytes(300);
    WriteFile(folder.Path() + "at.rzz", content);
    EXPECT_EQ(ReadWholeFile(folder.Path() + "at.rzz", 300), content);
    EXPECT_THROW(ReadWholeFile(folder.Path() + "at.rzz", 299), EInOutError);
}

// Both entry points are the one read: the same bytes, and the identity of the file they came from.
TEST(ReadWholeFile, PlainAndSharedReadsGiveTheSameBytesFromTheFileAtThePath)
{
    TempFolder folder;
    const std::string path = folder.Path() + "picture.rzz";
    const Bytes content = CountingBytes(200'000);  // more than one read's worth
    WriteFile(path, content);
    TFileIdentity atPath;
    ASSERT_TRUE(FileIdentity(path, atPath));

    TReadIdentity plainRead;
    EXPECT_EQ(ReadWholeFile(path, plainRead), content);
    TReadIdentity sharedRead;
    const TSharedBytes shared = ReadWholeFileShared(path, sharedRead);
    EXPECT_EQ(Bytes(shared.Bytes().begin(), shared.Bytes().end()), content);
    for (const TReadIdentity& read : {plainRead, sharedRead}) {
        EXPECT_TRUE(read.Known);
        EXPECT_EQ(read.Opened, atPath);
        EXPECT_EQ(read.Read, atPath);
    }
}

// A file whose size the system gives as 0 but which has content (as /proc's files do) is read to its
// real end, and the cap still holds for what turns up beyond the size first seen.
TEST(ReadWholeFile, FollowsAFileBeyondItsStatedSizeButNeverPastTheCap)
{
    const std::string path = "/proc/self/status";
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    ASSERT_EQ(info.st_size, 0) << "the case needs a file that says it is empty";

    const Bytes read = ReadWholeFile(path);
    EXPECT_GT(read.size(), 16u);
    EXPECT_EQ(std::string(read.begin(), read.begin() + 5), "Name:");
    const TSharedBytes shared = ReadWholeFileShared(path);
    EXPECT_EQ(std::string(shared.Bytes().begin(), shared.Bytes().begin() + 5), "Name:");

    try {
        ReadWholeFile(path, 10);
        ADD_FAILURE() << "a read went past its cap";
    } catch (const EInOutError& e) {
        const std::string message = e.what();
        EXPECT_TRUE(message.starts_with(path + ": cannot read: too large (")) << message;
        EXPECT_TRUE(message.ends_with(" bytes, at most 10)")) << message;
    }
}

struct RefusedReadCase {
    const char* title;
    const char* name;  // in a fresh folder; "" for the folder itself
    const char* reason;
};

void PrintTo(const RefusedReadCase& c, std::ostream* out) { *out << c.title; }

class RefusedReadTest : public ::testing::TestWithParam<RefusedReadCase> {};

TEST_P(RefusedReadTest, BothReadsRaiseTheSameMessage)
{
    TempFolder folder;
    const std::string path = folder.Path() + GetParam().name;
    const std::string expected = path + GetParam().reason;
    for (const bool shared : {false, true}) {
        try {
            if (shared)
                ReadWholeFileShared(path);
            else
                ReadWholeFile(path);
            ADD_FAILURE() << path << " was read";
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), expected) << (shared ? "shared read" : "plain read");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedReadTest,
                         ::testing::Values(RefusedReadCase{"Missing", "gone.rzz",
                                                           ": cannot open: No such file or directory"},
                                           RefusedReadCase{"Folder", "", ": cannot read: Is a directory"}),
                         [](const auto& entry) { return std::string(entry.param.title); });

// Whether fd is an open descriptor of this process.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int OpenNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(FileDescriptor, ClosesWhatItHoldsOnceWhenItGoes)
{
    int fd = -1;
    {
        const TFileDescriptor held(OpenNull());
        fd = held.Get();
        ASSERT_TRUE(IsOpen(fd));
    }
    EXPECT_FALSE(IsOpen(fd));
}

TEST(FileDescriptor, MovingHandsTheDutyOn)
{
    TFileDescriptor first(OpenNull());
    const int fd = first.Get();
    TFileDescriptor second(std::move(first));
    EXPECT_FALSE(first.Valid());  // NOLINT(bugprone-use-after-move): what a move leaves is the point
    EXPECT_EQ(second.Get(), fd);
    TFileDescriptor third;
    third = std::move(second);
    EXPECT_TRUE(IsOpen(fd));
    third = TFileDescriptor();
    EXPECT_FALSE(IsOpen(fd));
}

TEST(FileDescriptor, ReleaseGivesItUpAndResetClosesTheOldOne)
{
    TFileDescriptor held(OpenNull());
    const int released = held.Release();
    EXPECT_FALSE(held.Valid());
    held.Reset(OpenNull());
    const int taken = held.Get();
    EXPECT_TRUE(IsOpen(released)) << "a released descriptor is the caller's";
    held.Reset(released);
    EXPECT_FALSE(IsOpen(taken));
    EXPECT_EQ(held.Get(), released);
}

TEST(FileDescriptor, CloseSaysWhenTheSystemRefusedIt)
{
    TFileDescriptor held(OpenNull());
    EXPECT_TRUE(held.Close());
    EXPECT_FALSE(held.Valid());
    EXPECT_TRUE(held.Close()) << "nothing held: nothing to fail";

    // A descriptor closed behind its owner's back: the close it makes fails, and says so.
    const int fd = OpenNull();
    TFileDescriptor stale(fd);
    ASSERT_EQ(::close(fd), 0);
    errno = 0;
    EXPECT_FALSE(stale.Close());
    EXPECT_EQ(errno, EBADF);
}

}  // namespace
