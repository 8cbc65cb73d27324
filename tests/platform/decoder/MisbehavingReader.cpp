#include "MisbehavingReader.h"

#include "GreyAnswer.h"

#include "platform/base/Exceptions.h"
#include "platform/pixels/Graphic.h"
#include "platform/formats/PictureFormats.h"
#include "platform/protocol/DecoderProtocol.h"
#include "platform/formats/PngImage.h"

#include <QImage>

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

constexpr int kDecoderSocket = 3;

constexpr int kAllSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

// A Decoded answer with a memory file of the given length (one page unless said) and seals, whatever
// the answer claims.
[[noreturn]] void Forge(TDecodeAnswer answer, int seals, off_t length = 4096)
{
    const int pixels = ::memfd_create("forged", MFD_ALLOW_SEALING);
    if (pixels >= 0 && ::ftruncate(pixels, length) == 0 && seals != 0)
        ::fcntl(pixels, F_ADD_SEALS, seals);
    answer.Status = static_cast<std::uint32_t>(TDecodeStatus::Decoded);
    SendDecoderMessage(kDecoderSocket, &answer, sizeof answer, pixels);
    ::_exit(0);
}

void Misbehave(const std::string& action, const std::string& argument)
{
    if (action == "open") {
        ::open(argument.c_str(), O_CREAT | O_WRONLY, 0644);
    } else if (action == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, argument.c_str(), sizeof address.sun_path - 1);
        // Binding makes the file; whether the filter let it happen is what the test looks at.
        (void)::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else if (action == "exec") {
        ::execl("/usr/bin/touch", "touch", argument.c_str(), static_cast<char*>(nullptr));
    } else if (action == "fork") {
        if (::fork() == 0) {
            ::open(argument.c_str(), O_CREAT | O_WRONLY, 0644);
            ::_exit(0);
        }
    } else if (action == "write") {
        for (int fd = 0; fd < 64; ++fd)
            if (fd != kDecoderSocket)
                (void)!::write(fd, "leaked\n", 7);
    } else if (action == "segfault") {
        *static_cast<volatile int*>(nullptr) = 1;
    } else if (action == "hang") {
        // Waits for ever on a lock nobody releases: no answer, and no processor time used.
        static std::uint32_t never = 0;
        for (;;)
            ::syscall(SYS_futex, &never, FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
    } else if (action == "spin") {
        volatile unsigned long turns = 0;
        for (;;)
            turns = turns + 1;
    } else if (action == "lie-size") {
        Forge(GreyAnswer(4096, 4096, 4096), kAllSeals);  // 16 MB claimed, one page sent
    } else if (action == "lie-stride") {
        Forge(GreyAnswer(64, 8, 16), kAllSeals);  // rows shorter than the width
    } else if (action == "lie-reader") {
        TDecodeAnswer answer = GreyAnswer(64, 8, 64);
        answer.Reader = 7;  // only three were asked
        Forge(answer, kAllSeals);
    } else if (action == "lie-unsealed") {
        Forge(GreyAnswer(64, 8, 64), F_SEAL_SHRINK | F_SEAL_GROW);  // the decoder could still change the pixels
    } else if (action == "lie-handover") {
        TDecodeAnswer answer = GreyAnswer(64, 8, 64);
        answer.Handover = 9;  // neither mapped nor copied
        Forge(answer, kAllSeals);
    } else if (action == "lie-kept-size") {
        // A kept buffer of one page, said to hold 2 MB.
        Forge(GreyAnswer(1024, 2048, 1024, TPixelHandover::Copied), F_SEAL_SHRINK | F_SEAL_GROW);
    } else if (action == "lie-kept-unsized") {
        // A kept buffer that holds every row now but could be cut short while the program reads it.
        Forge(GreyAnswer(64, 64, 64, TPixelHandover::Copied), F_SEAL_GROW);
    } else if (action == "lie-kept-large") {
        // 64 MB to copy: a picture that large may only come sealed, or the program would hold it twice.
        Forge(GreyAnswer(8192, 8192, 8192, TPixelHandover::Copied), F_SEAL_SHRINK | F_SEAL_GROW, off_t{64} << 20);
    }
    throw EInvalidGraphic("misbehaving reader: " + action + " did not end the decoder");
}

class TMisbehavingPng final : public TGraphicOf<TMisbehavingPng> {
public:
    void LoadFromBytes(std::span<const std::uint8_t> bytes) override
    {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (text.starts_with(kMisbehave)) {
            const std::string_view rest = text.substr(std::strlen(kMisbehave));
            const std::string_view line = rest.substr(0, rest.find('\n'));
            const std::size_t space = line.find(' ');
            Misbehave(std::string(line.substr(0, space)),
                      space == std::string_view::npos ? std::string() : std::string(line.substr(space + 1)));
        }
        TPngImage png;
        png.LoadFromBytes(bytes);
        AdoptPixels(png.Pixels());
    }
    const char* FormatName() const override { return "PNG"; }
};

}  // namespace

void InstallMisbehavingReader()
{
    InstallPictureFormat({{"png"}, [] { return std::unique_ptr<TGraphic>(std::make_unique<TMisbehavingPng>()); }});
}

std::vector<std::uint8_t> Misbehaviour(const std::string& action, const std::string& argument)
{
    const std::string text = kMisbehave + action + (argument.empty() ? "" : " " + argument) + "\n";
    return {text.begin(), text.end()};
}
