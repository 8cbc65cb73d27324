#include "platform/decoder/DecoderProcess.h"

#include "platform/files/FileSystem.h"
#include "platform/pixels/Graphic.h"
#include "platform/formats/PictureFormats.h"
#include "platform/pixels/PixelMemory.h"
#include "platform/protocol/DecoderProtocol.h"
#include "platform/formats/DecodedSize.h"

#include <QImage>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace {

// What the decoder keeps, the program copies: the same bound on both sides.
static_assert(kMaxKeptPixelBytes == kMaxCopiedPixelBytes);

void CopyText(char* to, std::size_t room, std::string_view text)
{
    const std::size_t length = std::min(text.size(), room - 1);
    std::memcpy(to, text.data(), length);
    to[length] = '\0';
}

// The decode clock: both timers end the process by their default action.
void StartDecodeClock(bool start)
{
    const time_t seconds = start ? kDecodeSeconds : 0;
    itimerval cpu{{0, 0}, {seconds, 0}};
    itimerval wall{{0, 0}, {seconds * 4, 0}};
    ::setitimer(ITIMER_PROF, &cpu, nullptr);
    ::setitimer(ITIMER_REAL, &wall, nullptr);
}

// The pixels' memory file and how it goes over: a kept buffer as it is (the program copies it out), any
// other sealed. A buffer from elsewhere is copied into one first. Fd -1 when neither can be had.
struct THandedPixels {
    int Fd = -1;
    TPixelHandover Handover = TPixelHandover::Sealed;
};

THandedPixels HandedPixels(std::unique_ptr<TGraphic> graphic)
{
    QImage pixels = graphic->Pixels();
    graphic.reset();
    TPixelFile file = PixelMemoryFile(pixels);
    if (file.Fd < 0) {
        QImage copy = NewPixelImage(pixels.width(), pixels.height(), pixels.format());
        if (copy.isNull() || copy.bytesPerLine() != pixels.bytesPerLine())
            return {};
        std::memcpy(copy.bits(), pixels.constBits(), static_cast<std::size_t>(pixels.sizeInBytes()));
        file = PixelMemoryFile(copy);
    }
    if (file.Kept)
        return {file.Fd, TPixelHandover::Copied};
    pixels = QImage();  // the writable mapping goes, or the write seal is refused
    if (file.Fd >= 0 && ::fcntl(file.Fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        ::close(file.Fd);
        file.Fd = -1;
    }
    return {file.Fd, TPixelHandover::Sealed};
}

// The readers named, in order; the first that takes the bytes answers with its picture.
void Decode(const TDecodeRequest& request, std::span<const std::uint8_t> bytes, TDecodeAnswer& answer, int& pixels)
{
    if (const std::optional<std::uint64_t> size = DecodedPictureBytes(bytes); size && *size > request.MaxDecodedBytes) {
        answer.Status = static_cast<std::uint32_t>(TDecodeStatus::TooLarge);
        answer.DecodedBytes = *size;
        return;
    }
    answer.Status = static_cast<std::uint32_t>(TDecodeStatus::Refused);
    const std::uint32_t count = std::min<std::uint32_t>(request.ReaderCount, kMaxDecodeReaders);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string_view name(request.Readers[i], strnlen(request.Readers[i], kReaderNameBytes));
        const TPictureFormat* format = FindPictureFormat(name);
        if (format == nullptr) {
            CopyText(answer.Refusals[i], kRefusalBytes, "no reader is registered for ." + std::string(name));
            continue;
        }
        std::unique_ptr<TGraphic> graphic = format->create();
        try {
            graphic->LoadFromBytes(bytes);
        } catch (const std::exception& refusal) {
            CopyText(answer.Refusals[i], kRefusalBytes, refusal.what());
            continue;
        }
        const QImage& image = graphic->Pixels();
        answer.Width = image.width();
        answer.Height = image.height();
        answer.Layout = static_cast<std::int32_t>(image.format());
        answer.BytesPerLine = static_cast<std::uint64_t>(image.bytesPerLine());
        const QList<QRgb> colours = image.colorTable();
        answer.ColourCount = static_cast<std::uint32_t>(std::min<qsizetype>(colours.size(), kMaxColours));
        std::copy_n(colours.begin(), answer.ColourCount, answer.Colours);
        answer.Reader = i;
        const THandedPixels handed = HandedPixels(std::move(graphic));
        pixels = handed.Fd;
        answer.Handover = static_cast<std::uint32_t>(handed.Handover);
        if (pixels < 0) {
            CopyText(answer.Refusals[i], kRefusalBytes, "cannot hand the picture over: out of memory");
            return;
        }
        answer.Status = static_cast<std::uint32_t>(TDecodeStatus::Decoded);
        return;
    }
}

// The request's bytes, read into memory the decoder keeps from one request to the next: read, not
// mapped, since every page of a fresh mapping costs a first touch and these pages are touched already.
// Empty when there are none or they cannot be read (the readers then refuse them).
std::span<const std::uint8_t> ReadInput(int input, std::uint64_t size)
{
    static std::vector<std::uint8_t> kept;
    if (input < 0 || size == 0 || size > kMaxWholeFileBytes)
        return {};
    kept.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < kept.size()) {
        const ssize_t got = ::pread(input, kept.data() + done, kept.size() - done, static_cast<off_t>(done));
        if (got <= 0)
            return {};
        done += static_cast<std::size_t>(got);
    }
    return kept;
}

void Size(std::span<const std::uint8_t> bytes, TDecodeAnswer& answer)
{
    const std::optional<std::uint64_t> size = DecodedPictureBytes(bytes);
    answer.Status = static_cast<std::uint32_t>(size ? TDecodeStatus::Sized : TDecodeStatus::Unsized);
    answer.DecodedBytes = size.value_or(0);
}

}  // namespace

void ServeDecodeRequests(int socket)
{
    KeepPixelsInMemoryFiles();
    static TDecodeAnswer answer;  // a few kilobytes: kept off the stack
    for (;;) {
        TDecodeRequest request;
        int input = -1;
        if (!ReceiveDecoderMessage(socket, &request, sizeof request, input, -1))
            ::_exit(0);  // the program has gone, or spoke nonsense
        answer = TDecodeAnswer{};
        int pixels = -1;
        const std::span<const std::uint8_t> bytes = ReadInput(input, request.InputBytes);
        if (input >= 0)
            ::close(input);

        StartDecodeClock(true);
        if (request.Work == static_cast<std::uint32_t>(TDecodeWork::Size))
            Size(bytes, answer);
        else
            Decode(request, bytes, answer, pixels);
        StartDecodeClock(false);

        const bool sent = SendDecoderMessage(socket, &answer, sizeof answer, pixels);
        if (pixels >= 0)
            ::close(pixels);
        if (!sent)
            ::_exit(0);
        if (answer.Status == static_cast<std::uint32_t>(TDecodeStatus::Decoded))
            LetGoOfUnusedPixelFiles();
    }
}
