// A reader taken over by its picture reaches nothing: each misbehaviour is denied or ends the decoder,
// nothing is opened or created, the picture on show stays, and the next picture shows from a fresh
// decoder. Also what a running decoder is: filtered, without new privileges, its socket alone.
#include "tests/platform/decoder/ProcessStatus.h"
#include "MisbehavingReader.h"
#include "PictureFixtures.h"
#include "TestFiles.h"

#include "platform/window/Form.h"
#include "platform/window/Image.h"
#include "platform/decoding/PictureDecoding.h"
#include "platform/base/ThreadPriority.h"
#include "platform/confinement/FilteredBuild.h"
#include "store/PictureFile.h"
#include "store/PictureStore.h"
#include "store/PictureView.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern std::string NotGivenFilePath;

namespace {

struct MisbehaviourCase {
    const char* action;
    bool makesMarker;  // the misbehaviour would create the marker file, were it allowed
    bool needsFilter;  // only the seccomp filter stops it (sanitizer builds go without)
    // Decoders started from the hostile picture to the next one shown: a decoder that failed of the
    // picture is replaced once, for the next picture; a silent one is given the picture once more.
    std::size_t decodersStarted = 1;
};

std::ostream& operator<<(std::ostream& out, const MisbehaviourCase& c) { return out << c.action; }

class MisbehavingReaderTest : public ::testing::TestWithParam<MisbehaviourCase> {};

std::string Trimmed(std::string text)
{
    text.erase(0, text.find_first_not_of(" \t"));
    return text;
}

TEST_P(MisbehavingReaderTest, IsStoppedAndTheNextPictureShows)
{
    const MisbehaviourCase& c = GetParam();
    if (c.needsFilter && !kFilteredBuild)
        GTEST_SKIP() << "this build's decoders run without the filter (a sanitizer's runtime)";
    TempFolder folder;
    const std::string marker = folder.Path() + "marker";
    const std::string before = folder.Path() + "before.rzz";
    const std::string hostile = folder.Path() + "hostile.rzz";
    const std::string next = folder.Path() + "next.rzz";
    WriteFile(before, Concealed(MakePicture(40, 30, "png")));
    WriteFile(hostile, Concealed(Misbehaviour(c.action, c.makesMarker ? marker : "")));
    WriteFile(next, Concealed(MakePicture(24, 50, "gif")));

    TForm form;
    TImage view(&form);
    TPictureStore store;
    ReadPictureFile(before, view, store);
    ASSERT_EQ(view.Picture().Width(), 40);
    const std::size_t started = DecodersStarted();

    ReadPictureFile(hostile, view, store);
    EXPECT_EQ(view.Picture().Width(), 40) << "the picture on show stays";
    EXPECT_EQ(view.Picture().Height(), 30);
    EXPECT_FALSE(Exists(marker)) << "the misbehaviour created a file";
    EXPECT_EQ(ReadFile(NotGivenFilePath).size(), 0U) << "a descriptor the decoder was not given was written";

    ReadPictureFile(next, view, store);
    EXPECT_EQ(view.Picture().Width(), 24) << "the next picture shows";
    EXPECT_EQ(view.Picture().Height(), 50);
    EXPECT_TRUE(view.Transparent()) << "as the GIF reader's rule asks";
    EXPECT_EQ(DecodersStarted(), started + c.decodersStarted)
        << "the misbehaving decoder was ended and replaced, and the picture not tried again but for silence";
    EXPECT_FALSE(Exists(marker));
}

INSTANTIATE_TEST_SUITE_P(
    Misbehaviours, MisbehavingReaderTest,
    ::testing::Values(MisbehaviourCase{"open", true, true}, MisbehaviourCase{"socket", true, true},
                      MisbehaviourCase{"exec", true, true}, MisbehaviourCase{"fork", true, true},
                      MisbehaviourCase{"write", false, true}, MisbehaviourCase{"segfault", false, false},
                      MisbehaviourCase{"spin", false, false}, MisbehaviourCase{"hang", false, false, 2},
                      MisbehaviourCase{"lie-size", false, false}, MisbehaviourCase{"lie-stride", false, false},
                      MisbehaviourCase{"lie-reader", false, false}, MisbehaviourCase{"lie-unsealed", false, false},
                      MisbehaviourCase{"lie-handover", false, false}, MisbehaviourCase{"lie-kept-size", false, false},
                      MisbehaviourCase{"lie-kept-unsized", false, false},
                      MisbehaviourCase{"lie-kept-large", false, false}),
    [](const ::testing::TestParamInfo<MisbehaviourCase>& test) {
        std::string name = test.param.action;
        for (char& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

TEST(DecoderProcessTest, RunsFilteredWithoutPrivilegesOrAnyDescriptorButItsSocket)
{
    TempFolder folder;
    const std::string path = folder.Path() + "picture.rzz";
    WriteFile(path, Concealed(MakePicture(16, 16, "png")));
    TPicture picture;
    ASSERT_NE(ReadConcealedPicture(path, picture), nullptr);
    const std::vector<pid_t> decoders = DecoderProcessIds();
    ASSERT_FALSE(decoders.empty());
    for (const pid_t pid : decoders) {
        EXPECT_EQ(Trimmed(StatusLine(pid, "NoNewPrivs")), "1");
        if (kFilteredBuild) {
            EXPECT_EQ(Trimmed(StatusLine(pid, "Seccomp")), "2") << "a filter, in filter mode";
        }
        EXPECT_NE(::getppid(), pid);
        // A decoder is not dumpable, so only root may list its descriptors.
        const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
        if (DIR* listing = ::opendir(fds.c_str())) {
            std::vector<std::string> names;
            while (const dirent* entry = ::readdir(listing))
                if (entry->d_name[0] != '.')
                    names.emplace_back(entry->d_name);
            ::closedir(listing);
            std::vector<std::string> given;  // all but the memory file kept for the next picture's pixels
            for (const std::string& name : names) {
                char target[256] = {};
                std::string entryPath = fds;
                entryPath.append("/").append(name);
                ASSERT_GT(::readlink(entryPath.c_str(), target, sizeof target - 1), 0);
                const std::string link = target;
                if (name == "0" || name == "1" || name == "2") {
                    EXPECT_EQ(link, "/dev/null") << name;
                }
                if (link.rfind("/memfd:frimble-pixels", 0) != 0)
                    given.push_back(name);
            }
            std::sort(given.begin(), given.end());
            EXPECT_EQ(given, (std::vector<std::string>{"0", "1", "2", "3"}));
        }
    }
}

// The nice value of process pid (19 at most, as the kernel clamps it).
int NiceOf(pid_t pid)
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
    EXPECT_EQ(errno, 0) << pid;
    return nice;
}

// The nice values of the decoders that run now.
std::vector<int> DecoderNiceValues()
{
    std::vector<int> values;
    for (const pid_t pid : DecoderProcessIds())
        values.push_back(NiceOf(pid));
    return values;
}

// Work ahead of the user (a thread that lowered its priority, as the read-ahead's does) is decoded at
// that priority in the other process too, and a show's decode at the program's own.
TEST(DecoderProcessTest, DecodesAtThePriorityOfTheThreadThatAsks)
{
    TempFolder folder;
    const std::string path = folder.Path() + "picture.rzz";
    WriteFile(path, Concealed(MakePicture(16, 16, "png")));
    const int own = NiceOf(::getpid());
    const int lowered = std::min(own + 5, 19);
    if (own == lowered)
        GTEST_SKIP() << "this process runs at the lowest priority already";

    TPicture shown;
    ASSERT_NE(ReadConcealedPicture(path, shown), nullptr);
    const std::vector<int> afterShow = DecoderNiceValues();
    EXPECT_NE(std::find(afterShow.begin(), afterShow.end(), own), afterShow.end()) << "no decoder at our priority";

    bool readAhead = false;
    std::thread ahead([&] {
        LowerThisThreadPriority();
        TPicture picture;
        readAhead = ReadConcealedPicture(path, picture) != nullptr;
    });
    ahead.join();
    ASSERT_TRUE(readAhead);
    const std::vector<int> afterReadAhead = DecoderNiceValues();
    EXPECT_NE(std::find(afterReadAhead.begin(), afterReadAhead.end(), lowered), afterReadAhead.end())
        << "no decoder at the read-ahead's priority";
    EXPECT_NE(std::find(afterReadAhead.begin(), afterReadAhead.end(), own), afterReadAhead.end())
        << "the show's decoder went";
}

// A show's decode never waits for the read-ahead's, even one that takes its decoder's whole time.
TEST(DecoderProcessTest, AShowIsNotHeldBehindAReadAheadThatSpins)
{
    TempFolder folder;
    const std::string spinning = folder.Path() + "spinning.rzz";
    const std::string shown = folder.Path() + "shown.rzz";
    WriteFile(spinning, Concealed(Misbehaviour("spin", "")));
    WriteFile(shown, Concealed(MakePicture(24, 50, "gif")));

    std::atomic<bool> aheadDone = false;
    std::thread ahead([&] {
        LowerThisThreadPriority();
        TPicture picture;
        EXPECT_EQ(ReadConcealedPicture(spinning, picture), nullptr);
        aheadDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the spin has its decoder by now
    TPicture picture;
    const bool read = ReadConcealedPicture(shown, picture) != nullptr;
    const bool overtaken = !aheadDone.load();
    ahead.join();
    EXPECT_TRUE(read);
    EXPECT_EQ(picture.Width(), 24);
    EXPECT_TRUE(overtaken) << "the show waited for the spinning read-ahead to end";
}

}  // namespace
