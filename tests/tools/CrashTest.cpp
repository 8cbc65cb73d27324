// add and conceal killed at random moments: whatever moment the kill comes, no ".rzz" file is ever
// half-written, and a picture being concealed in place is either still plain or wholly concealed.
#include "ToolRun.h"

#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <random>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRuns = 30;

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG made large (8 MB) by a private chunk that readers skip: it decodes in no time, so most
// of a run is spent writing and flushing the file, and kills land there often.
const Bytes& BigPicture()
{
    static const Bytes bytes = [] {
        Bytes png = MakePicture(40, 30, "png");
        const std::size_t iend = png.size() - 12;  // the last chunk: length, "IEND", CRC
        Bytes chunk = {0, 0, 0, 0, 'f', 'r', 'M', 'b'};
        const std::uint32_t length = 8u << 20;
        for (int i = 0; i < 4; ++i)
            chunk[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
        chunk.resize(chunk.size() + length, 0x5A);
        const std::uint32_t crc = Crc32(chunk.data() + 4, chunk.size() - 4);
        for (int i = 0; i < 4; ++i)
            chunk.push_back(static_cast<std::uint8_t>(crc >> (24 - 8 * i)));
        png.insert(png.begin() + static_cast<std::ptrdiff_t>(iend), chunk.begin(), chunk.end());
        return png;
    }();
    return bytes;
}

// One run of the tool that is killed (SIGKILL: no handler, no clean-up runs) at a chosen moment.
// The moment counts from the start, or from the first file the tool creates or writes in watched,
// which is when its writing begins; a run quicker than the moment just finishes.
class KilledRun {
public:
    enum class From { Start, FirstWrite };

    // Runs to the end unkilled and measures both spans, so that kill moments spread over all of them.
    static KilledRun Measure(const std::string& workingFolder, const std::vector<std::string>& arguments,
                             const std::string& watched)
    {
        KilledRun run;
        run.Run(workingFolder, arguments, watched, From::Start, std::chrono::hours(1));
        return run;
    }

    void Run(const std::string& workingFolder, const std::vector<std::string>& arguments, const std::string& watched,
             From from, std::chrono::microseconds delay)
    {
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, watched.c_str(), IN_CREATE | IN_MODIFY), 0);
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = Spawn(workingFolder, arguments);
        ASSERT_GT(pid, 0);
        std::optional<std::chrono::steady_clock::time_point> writingBegan;
        int status = 0;
        for (;;) {
            if (::waitpid(pid, &status, WNOHANG) == pid)
                break;
            const auto now = std::chrono::steady_clock::now();
            char events[4096];
            if (!writingBegan && ::read(watch, events, sizeof events) > 0)
                writingBegan = now;
            const auto origin = from == From::Start ? std::optional(start) : writingBegan;
            if (origin && now - *origin >= delay) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            ::usleep(100);
        }
        const auto end = std::chrono::steady_clock::now();
        ::close(watch);
        whole = std::chrono::duration_cast<std::chrono::microseconds>(end - start);
        writing = writingBegan ? std::chrono::duration_cast<std::chrono::microseconds>(end - *writingBegan) : whole;
    }

    std::chrono::microseconds whole{0};    // start to end
    std::chrono::microseconds writing{0};  // first write in the watched folder to end

private:
    static pid_t Spawn(const std::string& workingFolder, const std::vector<std::string>& arguments)
    {
        // Everything the child needs is made before the fork: between fork and exec it may not allocate.
        std::vector<char*> argv = {const_cast<char*>(FRIMBLE_PICTURES)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (::chdir(workingFolder.c_str()) != 0 || null < 0)
                ::_exit(127);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execv(FRIMBLE_PICTURES, argv.data());
            ::_exit(127);
        }
        return pid;
    }
};

std::mt19937 Random()
{
    const unsigned seed = std::random_device()();
    std::cout << "kill moments drawn with seed " << seed << "\n";
    return std::mt19937(seed);
}

// Half the kills fall anywhere in a run, half while it writes; each a little past the end at most.
struct KillMoments {
    explicit KillMoments(const KilledRun& measured) : random(Random()), whole(measured.whole), writing(measured.writing)
    {}

    KilledRun::From FromFor(int run) const
    {
        return run % 2 == 0 ? KilledRun::From::Start : KilledRun::From::FirstWrite;
    }
    std::chrono::microseconds DelayFor(int run)
    {
        const long span = (run % 2 == 0 ? whole : writing).count() * 6 / 5;
        return std::chrono::microseconds(std::uniform_int_distribution<long>(0, span)(random));
    }

    std::mt19937 random;
    std::chrono::microseconds whole, writing;
};

TEST(KilledAdd, NeverLeavesAHalfWrittenPicture)
{
    TempFolder work;
    WriteFile(work.Path() + "big.png", BigPicture());
    const Bytes concealed = Concealed(BigPicture());
    std::filesystem::create_directories(work.Path() + "Timing");
    KillMoments moments(
        KilledRun::Measure(work.Path(), {"add", "--data", "Timing", "big.png"}, work.Path() + "Timing"));
    ASSERT_TRUE(std::filesystem::exists(work.Path() + "Timing/big.rzz"));

    int finished = 0, leftovers = 0;
    for (int run = 0; run < kRuns; ++run) {
        const std::string data = "Data" + std::to_string(run);
        std::filesystem::create_directories(work.Path() + data);
        KilledRun().Run(work.Path(), {"add", "--data", data, "big.png"}, work.Path() + data, moments.FromFor(run),
                        moments.DelayFor(run));

        for (const std::string& name : SortedNames(work.Path() + data)) {
            if (name == "big.rzz") {
                ++finished;
                EXPECT_EQ(ReadFile(work.Path() + data + "/big.rzz"), concealed) << "run " << run;
            } else {
                ++leftovers;
                EXPECT_FALSE(LineMatches(name, "...rzz") || LineMatches(name, "...gif") || LineMatches(name, "...png"))
                    << "a name the program would take in: " << name;
            }
        }
        const ToolResult check = RunTool(work.Path(), {"check", "--data", data});
        for (const std::string& line : check.err)
            EXPECT_EQ(line.find(".rzz: will not show"), std::string::npos) << "run " << run << ": " << line;
        std::filesystem::remove_all(work.Path() + data);
    }
    std::cout << finished << " of " << kRuns << " runs finished before the kill; " << leftovers
              << " left a temporary file\n";
}

TEST(KilledConceal, LeavesThePicturePlainOrWhollyConcealed)
{
    TempFolder work;
    std::filesystem::create_directories(work.Path() + "timing");
    WriteFile(work.Path() + "timing/big.rzz", BigPicture());
    KillMoments moments(KilledRun::Measure(work.Path() + "timing", {"conceal", "big.rzz"}, work.Path() + "timing"));
    const Bytes concealed = Concealed(BigPicture());
    ASSERT_EQ(ReadFile(work.Path() + "timing/big.rzz"), concealed);

    int concealedRuns = 0;
    for (int run = 0; run < kRuns; ++run) {
        const std::string folder = work.Path() + "run" + std::to_string(run) + "/";
        std::filesystem::create_directories(folder);
        WriteFile(folder + "big.rzz", BigPicture());
        KilledRun().Run(folder, {"conceal", "big.rzz"}, folder, moments.FromFor(run), moments.DelayFor(run));

        const Bytes after = ReadFile(folder + "big.rzz");
        EXPECT_TRUE(after == BigPicture() || after == concealed) << "run " << run << ": a picture half concealed";
        concealedRuns += after == concealed ? 1 : 0;
        std::filesystem::remove_all(folder);
    }
    std::cout << concealedRuns << " of " << kRuns << " runs concealed the picture before the kill\n";
}

}  // namespace
