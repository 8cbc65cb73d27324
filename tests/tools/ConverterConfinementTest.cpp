// The converter's confinement, tried from a process confined as a converter is: what it must not do
// (a socket, an exec, a fork, writing anywhere but its channel, opening a file for writing, and with
// Landlock reading outside the font folders) is refused or ends it, and what it needs still works.
#include "platform/convert/ConverterConfinement.h"
#include "platform/convert/ConverterFilter.h"
#include "platform/confinement/FilteredBuild.h"
#include "platform/confinement/Landlock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRefused = 40;  // the attempt came back refused
constexpr int kAllowed = 41;  // the attempt went through

struct Attempt {
    const char* title;
    bool opensFiles;            // confined as a PDF renderer, reading the font folders
    std::function<bool()> act;  // true when the call went through
    int expectedSignal;         // the process ends by this signal, or 0
    int expectedExit;           // otherwise it exits with this
};

void PrintTo(const Attempt& a, std::ostream* out) { *out << a.title; }

// Runs an attempt in a fresh child confined as a converter is; the child's wait status.
int Confined(const Attempt& attempt)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<std::string> folders;
        if (attempt.opensFiles)
            folders = {"/usr/share/fonts"};
        ConfineConverter(folders, 0);
        ::_exit(attempt.act() ? kAllowed : kRefused);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

bool OpenGoes(const char* path, int flags)
{
    const int fd = ::open(path, flags | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

const std::vector<Attempt> kAttempts = {
    {"a socket ends it", true, [] { return ::socket(AF_INET, SOCK_STREAM, 0) >= 0; }, SIGSYS, 0},
    {"an exec ends it", true,
     [] {
         char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
         return ::execv("/bin/true", argv) == 0;
     },
     SIGSYS, 0},
    {"a fork ends it", false, [] { return ::fork() >= 0; }, SIGSYS, 0},
    {"writing to a descriptor that is not its channel does nothing", false,
     [] { return ::write(STDERR_FILENO, "x", 1) == 1; }, 0, kRefused},
    {"its channel can be written", false, [] { return ::write(kConverterChannel, "", 0) == 0; }, 0, kAllowed},
    {"a picture reader opens no file", false, [] { return OpenGoes("/usr/share/fonts", O_RDONLY); }, 0, kRefused},
    {"a renderer opens nothing for writing", true,
     [] { return OpenGoes("/tmp/frimble-convert-test", O_WRONLY | O_CREAT); }, 0, kRefused},
    {"a renderer reads the font folders", true, [] { return OpenGoes("/usr/share/fonts", O_RDONLY | O_DIRECTORY); }, 0,
     kAllowed},
};

class ConverterConfinementTest : public ::testing::TestWithParam<Attempt> {};

TEST_P(ConverterConfinementTest, RefusesWhatItMustNotDo)
{
    if (!kFilteredBuild)
        GTEST_SKIP() << "this build's converters run without the filter";
    const Attempt& attempt = GetParam();
    const int status = Confined(attempt);
    if (attempt.expectedSignal != 0) {
        ASSERT_TRUE(WIFSIGNALED(status)) << "it exited with " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), attempt.expectedSignal);
    } else {
        ASSERT_TRUE(WIFEXITED(status)) << "it was ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), attempt.expectedExit);
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, ConverterConfinementTest, ::testing::ValuesIn(kAttempts));

// With Landlock, a renderer reads only the font folders: a file elsewhere, open read-only, is refused.
TEST(ConverterLandlock, ReadsNothingOutsideTheFontFolders)
{
    if (!KernelHasLandlock())
        GTEST_SKIP() << "the kernel has no Landlock: opens are held to read-only by the filter alone";
    const int status = Confined({"", true, [] { return OpenGoes("/etc/passwd", O_RDONLY); }, 0, 0});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kRefused);
}

}  // namespace
