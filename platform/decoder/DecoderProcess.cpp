#include "platform/decoder/DecoderProcess.h"

#include "platform/base/Limits.h"
#include "platform/decoder/DecoderConfinement.h"
#include "platform/files/FileDescriptor.h"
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
#include <utility>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace {

void CopyText(char* to, std::size_t room, std::string_view text)
{
    const std::size_t length = std::min(text.size(), room - 1);
    std::memcpy(to, text.data(), length);
    to[length] = '\0';
}

// The decode clock: both timers end the process by their default action.
void StartDecodeClock(bool start)
{
    itimerval cpu{{0, 0}, {start ? kDecodeSeconds : 0, 0}};
    itimerval wall{{0, 0}, {start ? kDecodeWallSeconds : 0, 0}};
    ::setitimer(ITIMER_PROF, &cpu, nullptr);
    ::setitimer(ITIMER_REAL, &wall, nullptr);
}

// The pixels' memory file and how it goes over: a kept buffer as it is (the program copies it out), any
// other sealed. A buffer from elsewhere is copied into one first. No Fd when neither can be had.
struct THandedPixels {
    TFileDescriptor Fd;
    TPixelHandover Handover = TPixelHandover::Sealed;
};

THandedPixels HandedPixels(std::unique_ptr<TGraphic> graphic)
{
    QImage pixels = graphic->Pixels();
    graphic.reset();
    TPixelFile file = PixelMemoryFile(pixels);
    if (!file.Fd) {
        QImage copy = NewPixelImage(pixels.width(), pixels.height(), pixels.format());
        if (copy.isNull() || copy.bytesPerLine() != pixels.bytesPerLine())
            return {};
        std::memcpy(copy.bits(), pixels.constBits(), static_cast<std::size_t>(pixels.sizeInBytes()));
        file = PixelMemoryFile(copy);
    }
    if (file.Kept)
        return {std::move(file.Fd), TPixelHandover::Copied};
    pixels = QImage();  // the writable mapping goes, or the write seal is refused
    if (file.Fd && ::fcntl(file.Fd.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        file.Fd.Reset();
    return {std::move(file.Fd), TPixelHandover::Sealed};
}

// The readers named, in order; the first that takes the bytes answers with its picture.
void Decode(const TDecodeRequest& request, std::span<const std::uint8_t> bytes, TDecodeAnswer& answer,
            TFileDescriptor& pixels)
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
        THandedPixels handed = HandedPixels(std::move(graphic));
        pixels = std::move(handed.Fd);
        answer.Handover = static_cast<std::uint32_t>(handed.Handover);
        if (!pixels) {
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

void ServeDecodeRequests(int forkedSocket)
{
    // Confined before anything else, and before the first request is read: a decoder never serves
    // unconfined.
    const int socket = ConfineDecoder(forkedSocket);
    KeepPixelsInMemoryFiles();

    static TDecodeAnswer answer;  // a few kilobytes: kept off the stack
    for (;;) {
        TDecodeRequest request;
        TFileDescriptor input;
        if (!ReceiveDecoderMessage(socket, &request, sizeof request, input, -1))
            ::_exit(0);  // the program has gone, or spoke nonsense
        answer = TDecodeAnswer{};
        TFileDescriptor pixels;
        const std::span<const std::uint8_t> bytes = ReadInput(input.Get(), request.InputBytes);
        input.Reset();

        StartDecodeClock(true);
        if (request.Work == static_cast<std::uint32_t>(TDecodeWork::Size))
            Size(bytes, answer);
        else
            Decode(request, bytes, answer, pixels);
        StartDecodeClock(false);

        const bool sent = SendDecoderMessage(socket, &answer, sizeof answer, pixels.Get());
        pixels.Reset();
        if (!sent)
            ::_exit(0);
        if (answer.Status == static_cast<std::uint32_t>(TDecodeStatus::Decoded))
            LetGoOfUnusedPixelFiles();
    }
}
