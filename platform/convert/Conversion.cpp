/*
 * Runs one conversion as a child process. The bytes go into a sealed memory file that becomes the
 * child's stdin, a pipe becomes its stdout, and stderr goes to /dev/null. ConvertInConverter reads
 * framed messages until the converter is done or refuses, the caller stops, or the channel fails.
 * It kills a child that has not said its last, then reaps it. The result is empty on success or
 * after a stop, otherwise the refusal or how the child ended.
 */
#include "platform/convert/Conversion.h"

#include "platform/base/Limits.h"
#include "platform/convert/ConverterChannel.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kConverterName = "frimble-convert";

// The bytes in a sealed memory file, read from the start: the converter maps them and can change
// nothing of them.
TFileDescriptor SealedCopy(std::span<const std::uint8_t> bytes)
{
    // MFD_ALLOW_SEALING is what lets the seals below be added.
    TFileDescriptor memory(::memfd_create("frimble-convert-input", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!memory)
        return {};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(memory.Get(), bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            return {};
        done += static_cast<std::size_t>(written);
    }
    // Once sealed, neither side can change the bytes or their length, and the rewind makes the
    // converter read from the first byte.
    if (::fcntl(memory.Get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0 ||
        ::lseek(memory.Get(), 0, SEEK_SET) != 0)
        return {};
    return memory;
}

pid_t StartConverter(const std::string& path, const std::vector<std::string>& arguments, int input, int channel)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicated descriptors lose close-on-exec, so of the pipe only the write end reaches the
    // converter, as its stdout.
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, channel, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// What became of a converter that stopped without finishing, in the words of the file's fault.
std::string HowItEnded(int status)
{
    // SIGSYS is how the seccomp filter's process kill shows, SIGPROF and SIGXCPU come from
    // processor-time limits, and SIGKILL is the tool's own kill below.
    if (WIFSIGNALED(status)) {
        switch (WTERMSIG(status)) {
            case SIGSYS:
                return "damaged: its converter tried what it must not, and was ended";
            case SIGPROF:
            case SIGXCPU:
                return "damaged: it takes too long to convert";
            case SIGKILL:
                return "damaged: its converter stopped answering, and was ended";
            default:
                return std::string("damaged: its converter crashed on it (") + ::strsignal(WTERMSIG(status)) + ")";
        }
    }
    return "damaged: its converter ended without finishing";
}

// A converter's words as one line: it is not trusted to say only text, so control characters become
// spaces and the ends are trimmed.
std::string OneLine(std::span<const std::uint8_t> text)
{
    std::string line;
    // Only the first kMaxConverterTextBytes bytes count, and bytes of 0x80 and above pass
    // unchanged. A control byte, then "no page 9", then a newline becomes " no page 9 " and then
    // "no page 9"; text of nothing but control bytes becomes "".
    for (const std::uint8_t c : text.first(std::min<std::size_t>(text.size(), kMaxConverterTextBytes)))
        line += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    const std::size_t first = line.find_first_not_of(' ');
    const std::size_t last = line.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

}  // namespace

std::string ConverterPath()
{
    const std::string folder = ExtractFilePath(ExecutablePath());
    // Tried in order, ../ first, and only a file this process may execute is taken.
    for (const char* up : {"../", "../../"}) {
        std::string path = folder + up + FRIMBLE_CONVERTER_FOLDER + "/" + kConverterName;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

std::string ConvertInConverter(TConvertibleFormat format, std::span<const std::uint8_t> bytes,
                               const TPageSelection& pages, const std::function<bool(TConvertedPicture&&)>& take)
{
    const std::string converter = ConverterPath();
    if (converter.empty())
        return std::string("cannot convert it: ") + kConverterName + " is not installed beside this program";
    const TFileDescriptor input = SealedCopy(bytes);
    int ends[2] = {-1, -1};
    if (!input || ::pipe2(ends, O_CLOEXEC) != 0)
        return std::string("cannot convert it: ") + std::strerror(errno);
    TFileDescriptor channel(ends[0]);
    TFileDescriptor converterEnd(ends[1]);
    const pid_t pid =
        StartConverter(converter, {kConverterName, FormatWord(format), pages.Text()}, input.Get(), converterEnd.Get());
    // The tool's copy of the write end must close here. Otherwise the pipe never reports
    // end-of-file after the converter exits, and each read waits out its timeout.
    converterEnd.Reset();
    if (pid < 0)
        return std::string("cannot convert it: ") + kConverterName + " cannot be started";

    std::string reason;
    bool done = false;
    bool stopped = false;
    int pageCount = 1;
    while (!done && !stopped && reason.empty()) {
        TConverterHeader header;
        std::vector<std::uint8_t> payload;
        const TReceived got =
            ReceiveConverterMessage(channel.Get(), kConvertAnswerMs, kMaxConvertedPngBytes, header, payload);
        if (got != TReceived::Message)
            break;  // the converter's end says why, below
        switch (static_cast<TConverterMessage>(header.Kind)) {
            case TConverterMessage::PageCount:
                // Numbers from the converter are clamped to a million before becoming an int, so a
                // huge value cannot turn negative.
                pageCount = static_cast<int>(std::min<std::uint32_t>(header.Page, 1'000'000));
                break;
            case TConverterMessage::Picture: {
                TConvertedPicture picture{static_cast<int>(std::min<std::uint32_t>(header.Page, 1'000'000)), pageCount,
                                          (header.Flags & kFirstFrameOnly) != 0, std::move(payload)};
                // A false from take ends the loop with reason still empty, so the stop returns "".
                stopped = !take(std::move(picture));
                break;
            }
            case TConverterMessage::Refusal:
                reason = OneLine(payload);
                if (reason.empty())
                    reason = "damaged: it cannot be converted";
                break;
            case TConverterMessage::Done:
                done = true;
                break;
            default:
                // An unknown kind sets a reason, which ends the loop and counts as its last word,
                // so this is the only kill it gets.
                reason = "damaged: its converter answered wrongly";
                ::kill(pid, SIGKILL);
        }
    }
    // One that has said its last ends on its own; any other has nothing more to say that counts.
    channel.Reset();
    // After Done or a refusal the converter ends anyway. After a timeout, a broken channel or a
    // stop by the caller it is killed, so the wait below cannot hang.
    const bool saidItsLast = done || !reason.empty();
    if (!saidItsLast)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (saidItsLast || stopped)
        return reason;
    return HowItEnded(status);
}
