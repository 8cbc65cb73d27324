// Fuzzes the program's side of the decoder protocol: a decoder taken over by its picture may answer
// anything. The input is the answer's bytes (its handover among them: mapped or copied), then one byte
// of choices (which seals the pixels' memory file gets, and whether one comes at all), then the memory
// file's content. Whatever it is, the answer is either refused or its pixels are taken and every row
// of them can be read and drawn.
#include "platform/decoding/DecoderAnswer.h"

#include <QImage>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TDecodeAnswer answer;
    const std::size_t taken = std::min(size, sizeof answer);
    std::memcpy(&answer, data, taken);
    if (size <= sizeof answer)
        return 0;
    const std::uint8_t choices = data[sizeof answer];
    const std::uint8_t* content = data + sizeof answer + 1;
    const std::size_t contentSize = size - sizeof answer - 1;

    if (!AnswerFault(answer, 3).empty() || answer.Status != static_cast<std::uint32_t>(TDecodeStatus::Decoded))
        return 0;
    int pixels = -1;
    if ((choices & 1) != 0) {
        pixels = ::memfd_create("fuzzed", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        // Up to a few times the content, so that the claimed rows may or may not fit.
        const std::size_t length = contentSize * (1 + ((choices >> 4) & 3));
        if (pixels < 0 || ::ftruncate(pixels, static_cast<off_t>(length)) != 0 ||
            ::pwrite(pixels, content, contentSize, 0) != static_cast<ssize_t>(contentSize))
            std::abort();
        int seals = 0;
        if ((choices & 2) != 0)
            seals |= F_SEAL_SHRINK;
        if ((choices & 4) != 0)
            seals |= F_SEAL_WRITE;
        if ((choices & 8) != 0)
            seals |= F_SEAL_GROW;
        if (seals != 0 && ::fcntl(pixels, F_ADD_SEALS, seals) != 0)
            std::abort();
    }
    TAnsweredPicture picture;
    if (TakeAnsweredPicture(answer, pixels, picture)) {
        const QImage& image = picture.Pixels;
        if (image.width() != answer.Width || image.height() != answer.Height)
            std::abort();
        // Every byte of every row is there: reading them would fault (or ASan report) otherwise.
        unsigned sum = 0;
        for (int y = 0; y < image.height(); ++y) {
            const uchar* row = image.constScanLine(y);
            sum += row[0] + row[image.bytesPerLine() - 1];
        }
        // A small one drawn as Qt draws any picture: the palette and layout as answered.
        if (static_cast<std::uint64_t>(image.width()) * static_cast<std::uint64_t>(image.height()) <= 4096) {
            const QImage drawn = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            sum += drawn.isNull() ? 0 : static_cast<unsigned>(drawn.pixel(0, 0));
        }
        volatile unsigned kept = sum;
        (void)kept;
    }
    if (pixels >= 0)
        ::close(pixels);
    return 0;
}
