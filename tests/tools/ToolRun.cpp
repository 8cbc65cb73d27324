/*
 * Runs the built tool, or /bin/sh, in a forked child with a chosen PATH and, when the tests run as
 * root, optionally as nobody, returning its exit code and its two streams split into lines.
 * RunTool builds argv and the environment before fork, so the child only changes folder,
 * redirects, drops privileges and execs. The parent drains both pipes with ReadBoth before
 * waitpid. The rest builds fixture files from a cached table of picture bytes, snapshots a folder,
 * and compares printed lines loosely and in any order.
 */
#include "ToolRun.h"

#include "PictureFixtures.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <sstream>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

// Splits on '\n' only, so a trailing newline adds no empty last line, an inner blank line stays as
// "", and empty input gives no lines.
std::vector<std::string> Lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Keeps the first half, rounding down: 7 bytes become 3.
Bytes Truncated(Bytes bytes)
{
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// The environment of the tests with PATH replaced, as exec wants it.
std::vector<std::string> EnvironmentWith(const std::string& searchPath)
{
    // Every inherited PATH= entry is dropped, so the child sees exactly the one PATH pushed at the
    // end.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::string_view(*variable).substr(0, 5) != "PATH=")
            environment.emplace_back(*variable);
    environment.push_back("PATH=" + searchPath);
    return environment;
}

// The pointers aim into the strings' own buffers, so the strings must outlive the pointers and
// must not change; the final nullptr ends the list as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads both pipes to their ends, in whichever order the child writes them.
void ReadBoth(int out, int err, std::string& outText, std::string& errText)
{
    // Polling both pipes lets the child fill either one while the other is empty; blocking reads
    // on one pipe could wait forever while the child blocks writing the other.
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* texts[2] = {&outText, &errText};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            // A read of 0 at end of file, or an error other than EINTR, closes that pipe; poll
            // then ignores its fd of -1.
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

std::string PathWithTheTool()
{
    // The tool's folder comes first, so the shell finds the built tool before any installed one;
    // an unset PATH falls back to /usr/bin:/bin.
    const char* path = std::getenv("PATH");
    return std::filesystem::path(FRIMBLE_PICTURES).parent_path().string() + ":" +
           (path != nullptr ? path : "/usr/bin:/bin");
}

ToolResult RunTool(const std::string& workingFolder, const std::vector<std::string>& arguments, RunAs user,
                   const std::string& program, const std::string& searchPath)
{
    // argv[0] is the program itself; for sh the arguments are "-c" and the command line.
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = EnvironmentWith(searchPath);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> environmentPointers = Pointers(environment);
    // RunAs::Nobody only drops privileges when the tests run as root; otherwise the child runs as
    // the current user.
    const bool dropRoot = user == RunAs::Nobody && ::geteuid() == 0;

    int out[2];
    int err[2];
    ToolResult result;
    // O_CLOEXEC keeps the pipes out of the exec'd program; dup2 clears the flag on descriptors 1
    // and 2, so only those survive.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot make pipes: " << std::strerror(errno);
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec from here on.
        if (::chdir(workingFolder.c_str()) != 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0)
            ::_exit(126);
        // Groups and gid go before uid, because once the uid is nobody the process can no longer
        // change them. Exit code 126 or 127 from here reaches the test as the tool's own exit
        // code.
        if (dropRoot && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(127);
        ::execve(program.c_str(), argvPointers.data(), environmentPointers.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (child < 0) {
        ::close(out[0]);
        ::close(err[0]);
        ADD_FAILURE() << "cannot start frimble-pictures: " << std::strerror(errno);
        return result;
    }
    std::string outText;
    std::string errText;
    // End of file arrives only because the parent closed its write ends above; an open write end
    // would keep ReadBoth waiting after the child exits.
    ReadBoth(out[0], err[0], outText, errText);
    int status = 0;
    // Reaped only after both pipes are drained, and retried when a signal interrupts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal yields a result with no lines.
    if (!WIFEXITED(status)) {
        ADD_FAILURE() << "frimble-pictures did not finish normally";
        return result;
    }
    result.exitCode = WEXITSTATUS(status);
    result.out = Lines(outText);
    result.err = Lines(errText);
    return result;
}

void OwnedByAnOrdinaryUser(const std::string& folder)
{
    // Only root can chown; an unprivileged run leaves the folder as the current user's.
    if (::geteuid() == 0 && ::chown(folder.c_str(), kNobody, kNobody) != 0)
        ADD_FAILURE() << folder << ": cannot give it to nobody: " << std::strerror(errno);
}

bool NobodyCanRunTheTool()
{
    if (::geteuid() != 0)
        return true;  // we are unprivileged already
    QProcess tool;
    tool.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(127);
    });
    tool.start(FRIMBLE_PICTURES, {"--version"});
    // False if nobody cannot start or run the tool, for example when a parent folder is closed to
    // nobody, or if the run takes over 60 seconds.
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

void OpenToEveryone(const std::string& folder)
{
    namespace fs = std::filesystem;
    // Adds read for others, plus execute on folders, so nobody can list and enter them; existing
    // bits are kept.
    fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        fs::permissions(entry.path(),
                        entry.is_directory() ? fs::perms::others_read | fs::perms::others_exec : fs::perms::others_read,
                        fs::perm_options::add);
}

namespace {

Bytes MakeBytes(Kind kind)
{
    switch (kind) {
        case Kind::Png:
            // These sizes are the ones the tests expect to see printed, such as "PNG, 40 x 30".
            return MakePicture(40, 30, "png");
        case Kind::Gif:
            return MakePicture(24, 18, "gif");
        case Kind::Jpg:
            return MakePicture(32, 20, "jpg");
        case Kind::ConcealedPng:
            return Concealed(BytesOf(Kind::Png));
        case Kind::ConcealedGif:
            return Concealed(BytesOf(Kind::Gif));
        case Kind::ConcealedJpg:
            return Concealed(BytesOf(Kind::Jpg));
        case Kind::DamagedPng:
            return Truncated(MakePicture(200, 150, "png"));
        case Kind::DamagedConcealedPng:
            return Concealed(BytesOf(Kind::DamagedPng));
        case Kind::Tiny:
            return Bytes(10, 0x89);
        case Kind::Text: {
            const std::string text = "a note about the pictures, not a picture itself\n";
            return Bytes(text.begin(), text.end());
        }
        case Kind::Empty:
        case Kind::Folder:
        // Empty, Folder and Missing have no bytes; Make gives Empty a zero-length file.
        case Kind::Missing:
            break;
    }
    return {};
}

}  // namespace

const Bytes& BytesOf(Kind kind)
{
    // Made when first asked for: a suite that needs no GIF starts no ImageMagick.
    static std::map<Kind, Bytes> made;
    // std::map never moves its elements, so a reference returned earlier stays valid after later
    // insertions.
    auto found = made.find(kind);
    if (found == made.end())
        found = made.emplace(kind, MakeBytes(kind)).first;
    return found->second;
}

void Make(const std::string& folder, const Entry& entry)
{
    // Missing creates nothing, so a test can name a file that is absent.
    if (entry.kind == Kind::Missing)
        return;
    if (entry.kind == Kind::Folder)
        std::filesystem::create_directories(folder + entry.name);
    else
        WriteFile(folder + entry.name, BytesOf(entry.kind));
}

void MakeAll(const std::string& folder, const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries)
        Make(folder, entry);
}

std::map<std::string, Bytes> Snapshot(const std::string& folder)
{
    std::map<std::string, Bytes> snapshot;
    // Only the top level is read; a subfolder is recorded as the marker "<folder>", not by its
    // contents.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory()) {
            const std::string marker = "<folder>";
            snapshot[name] = Bytes(marker.begin(), marker.end());
        } else {
            snapshot[name] = ReadFile(entry.path().string());
        }
    }
    return snapshot;
}

std::string Squeezed(const std::string& line)
{
    std::string squeezed;
    // Drops leading spaces and collapses each run of spaces to one: "  1.  cat.rzz" becomes "1.
    // cat.rzz". A line of only spaces becomes "".
    const std::size_t start = std::min(line.find_first_not_of(' '), line.size());
    for (char c : line.substr(start))
        if (!(c == ' ' && !squeezed.empty() && squeezed.back() == ' '))
            squeezed += c;
    return squeezed;
}

bool LineMatches(const std::string& line, const std::string& expected)
{
    const std::string actual = Squeezed(line);
    // An expected line ending in "..." matches any actual line beginning with the rest. Expected
    // text is not squeezed, so it must use single spaces.
    if (expected.size() >= 3 && expected.compare(expected.size() - 3, 3, "...") == 0)
        return actual.compare(0, expected.size() - 3, expected, 0, expected.size() - 3) == 0;
    return actual == expected;
}

void ExpectLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected, const char* stream)
{
    // Each expected line can match only one actual line, so a line printed twice must be listed
    // twice. Order is ignored, and every extra or missing line is reported.
    std::vector<bool> used(expected.size(), false);
    for (const std::string& line : actual) {
        bool found = false;
        for (std::size_t i = 0; i < expected.size() && !found; ++i)
            if (!used[i] && LineMatches(line, expected[i]))
                used[i] = found = true;
        EXPECT_TRUE(found) << "unexpected line on " << stream << ": " << line;
    }
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(used[i]) << "missing line on " << stream << ": " << expected[i];
}
