// A decoder's fault that is not its picture's costs nothing: a decoder stopped and continued goes on
// serving, and one killed or stopped for good before or during a request hands the request to a fresh
// decoder, once, so that the picture shows. What a running decoder holds of the system: nothing.
#include "tests/platform/decoder/ProcessStatus.h"
#include "PictureFixtures.h"
#include "TestFiles.h"

#include "platform/decoding/PictureDecoding.h"
#include "platform/formats/Picture.h"
#include "store/PictureFile.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The process's state letter (R, S, T, Z ...), or '?' when it is gone.
char ProcessState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos || line.rfind(')') + 2 >= line.size())
        return '?';
    return line[line.rfind(')') + 2];
}

// Waits (with a generous bound) until the process's state is or is not the letter given.
bool WaitForState(pid_t pid, char state, bool is)
{
    for (int i = 0; i < 2000; ++i) {
        if ((ProcessState(pid) == state) == is)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class DecoderFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = folder_.Path() + "picture.rzz";
        WriteFile(path_, Concealed(MakePicture(20, 12, "png")));
    }

    // The show's decoder, running after a picture was shown.
    pid_t ShowDecoder()
    {
        TPicture picture;
        EXPECT_NE(ReadConcealedPicture(path_, picture), nullptr);
        const std::vector<pid_t> running = DecoderProcessIds();
        EXPECT_EQ(running.size(), 1U) << "this test's thread has the show's decoder alone";
        return running.empty() ? 0 : running.front();
    }

    bool Shows()
    {
        TPicture picture;
        return ReadConcealedPicture(path_, picture) != nullptr && picture.Width() == 20 && picture.Height() == 12;
    }

    TempFolder folder_;
    std::string path_;
};

TEST_F(DecoderFaultTest, AnIdleDecoderLivesThroughAStopAndContinue)
{
    const pid_t decoder = ShowDecoder();
    ASSERT_GT(decoder, 0);
    const std::size_t started = DecodersStarted();
    ASSERT_EQ(::kill(decoder, SIGSTOP), 0);
    ASSERT_TRUE(WaitForState(decoder, 'T', true));
    ASSERT_EQ(::kill(decoder, SIGCONT), 0);
    ASSERT_TRUE(WaitForState(decoder, 'T', false));

    EXPECT_TRUE(Shows());
    EXPECT_EQ(DecodersStarted(), started) << "the same decoder answered";
    EXPECT_NE(ProcessState(decoder), '?') << "the decoder died of its stop and continue";
}

struct FaultCase {
    const char* name;
    int signal;       // sent to the idle decoder first
    bool killMidway;  // then, once the request is on its way, the decoder is killed
};

class DecoderLostTest : public DecoderFaultTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DecoderLostTest, TheRequestGoesToAFreshDecoderOnceAndThePictureShows)
{
    const FaultCase& c = GetParam();
    const pid_t decoder = ShowDecoder();
    ASSERT_GT(decoder, 0);
    const std::size_t started = DecodersStarted();
    ASSERT_EQ(::kill(decoder, c.signal), 0);

    bool shown = false;
    std::thread show([&] { shown = Shows(); });
    if (c.killMidway) {
        // Whether the request is read by then or not, the decoder is lost before it answers.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(decoder, SIGKILL);
    }
    show.join();

    EXPECT_TRUE(shown) << "the picture did not show";
    EXPECT_EQ(DecodersStarted(), started + 1) << "one fresh decoder took the request";
    EXPECT_TRUE(WaitForState(decoder, '?', true)) << "the lost decoder was not ended and reaped";
    EXPECT_TRUE(Shows()) << "and the next picture shows too";
    EXPECT_EQ(DecodersStarted(), started + 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, DecoderLostTest,
                         ::testing::Values(FaultCase{"KilledIdle", SIGKILL, false},
                                           FaultCase{"StoppedIdle", SIGSTOP, false},
                                           FaultCase{"KilledDuringTheRequest", SIGSTOP, true}),
                         [](const ::testing::TestParamInfo<FaultCase>& test) { return std::string(test.param.name); });

std::string Namespace(const std::string& process, const char* kind)
{
    struct stat info {};
    if (::stat(("/proc/" + process + "/ns/" + kind).c_str(), &info) != 0)
        return "";
    return std::to_string(info.st_ino);
}

// Whether this system lets a process of this user make a user namespace of its own.
bool UserNamespacesAllowed()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(DecoderFaultTest, ADecoderHoldsNoCapabilityAndRunsAsNobodyUnderRoot)
{
    const pid_t decoder = ShowDecoder();
    ASSERT_GT(decoder, 0);
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb"})
        EXPECT_EQ(StatusLine(decoder, set), "\t0000000000000000") << set;
    if (::getuid() == 0) {
        EXPECT_EQ(StatusLine(decoder, "Uid"), "\t65534\t65534\t65534\t65534");
        EXPECT_EQ(StatusLine(decoder, "Gid"), "\t65534\t65534\t65534\t65534");
        EXPECT_EQ(StatusLine(decoder, "Groups").find_first_not_of(" \t"), std::string::npos) << "no groups";
    }
    const std::string pid = std::to_string(decoder);
    if (::getuid() == 0 || UserNamespacesAllowed()) {
        EXPECT_NE(Namespace(pid, "net"), Namespace("self", "net")) << "the decoder shares the program's network";
    }
    if (UserNamespacesAllowed()) {
        EXPECT_NE(Namespace(pid, "user"), Namespace("self", "user"));
    }
}

}  // namespace
