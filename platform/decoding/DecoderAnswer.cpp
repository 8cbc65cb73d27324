#include "platform/decoding/DecoderAnswer.h"

#include "platform/base/Limits.h"
#include "platform/pixels/PixelMemory.h"
#include "platform/formats/PictureLimits.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// The layouts the readers decode into, and nothing else: the drawing code knows these.
bool KnownLayout(std::int32_t layout)
{
    switch (static_cast<QImage::Format>(layout)) {
        case QImage::Format_Grayscale8:
        case QImage::Format_Indexed8:
        case QImage::Format_RGB888:
        case QImage::Format_ARGB32:
            return true;
        default:
            return false;
    }
}

bool Terminated(const char* text, std::size_t size) { return std::memchr(text, '\0', size) != nullptr; }

struct TMappedPixels {
    void* start;
    std::size_t length;
};

void Unmap(void* info)
{
    auto* mapping = static_cast<TMappedPixels*>(info);
    ::munmap(mapping->start, mapping->length);
    delete mapping;
}

// length bytes from offset, all of them, or false.
bool ReadAll(int fd, uchar* to, std::size_t length, std::uint64_t offset)
{
    while (length > 0) {
        const ssize_t got = ::pread(fd, to, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        to += got;
        length -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

// The file as the answer says: sealed with (at least) the seals given, and long enough for every row.
bool FileHolds(int pixels, int seals, std::uint64_t length)
{
    const int held = ::fcntl(pixels, F_GET_SEALS);
    if (held < 0 || (held & seals) != seals)
        return false;
    struct stat info {};
    return ::fstat(pixels, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
           static_cast<std::uint64_t>(info.st_size) >= length;
}

// Sealed: the pages themselves, read-only. Sealed against writes, or the decoder could change the
// pixels under the program's eyes; against shrinking, or it could make every later read fault.
QImage MappedPixels(const TDecodeAnswer& answer, int pixels, std::uint64_t length)
{
    if (!FileHolds(pixels, F_SEAL_SHRINK | F_SEAL_WRITE, length))
        return QImage();
    void* start = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED | MAP_POPULATE, pixels, 0);
    if (start == MAP_FAILED)
        return QImage();
    auto* mapping = new TMappedPixels{start, static_cast<std::size_t>(length)};
    QImage image(static_cast<const uchar*>(start), answer.Width, answer.Height,
                 static_cast<qsizetype>(answer.BytesPerLine), static_cast<QImage::Format>(answer.Layout), &Unmap,
                 mapping);
    if (image.isNull())
        Unmap(mapping);
    return image;
}

// Copied: read out of the decoder's buffer into memory of the program's own. Read, not mapped: a
// mapping's pages would each cost the program a first touch, and the copy lands in memory that was
// going to hold the picture anyway. The size seals keep the file as long as it was checked to be.
QImage CopiedPixels(const TDecodeAnswer& answer, int pixels, std::uint64_t length)
{
    if (!FileHolds(pixels, F_SEAL_SHRINK | F_SEAL_GROW, length))
        return QImage();
    QImage image = NewPixelImage(answer.Width, answer.Height, static_cast<QImage::Format>(answer.Layout));
    if (image.isNull())
        return QImage();
    const auto rowBytes = static_cast<std::uint64_t>(image.bytesPerLine());
    if (rowBytes == answer.BytesPerLine)
        return ReadAll(pixels, image.bits(), static_cast<std::size_t>(length), 0) ? image : QImage();
    // Longer rows than Qt's (AnswerFault allows them): row by row, the padding left behind.
    for (int y = 0; y < answer.Height; ++y)
        if (!ReadAll(pixels, image.scanLine(y), static_cast<std::size_t>(rowBytes),
                     static_cast<std::uint64_t>(y) * answer.BytesPerLine))
            return QImage();
    return image;
}

}  // namespace

std::string AnswerFault(const TDecodeAnswer& answer, std::size_t readerCount)
{
    for (const auto& refusal : answer.Refusals)
        if (!Terminated(refusal, sizeof refusal))
            return "a reason without its end";
    switch (static_cast<TDecodeStatus>(answer.Status)) {
        case TDecodeStatus::Refused:
        case TDecodeStatus::TooLarge:
        case TDecodeStatus::Sized:
        case TDecodeStatus::Unsized:
            return "";
        case TDecodeStatus::Decoded:
            break;
        default:
            return "an unknown answer";
    }
    if (answer.Reader >= readerCount)
        return "a reader that was not asked";
    if (!KnownLayout(answer.Layout))
        return "an unknown pixel layout";
    const auto layout = static_cast<QImage::Format>(answer.Layout);
    if (answer.Width <= 0 || answer.Height <= 0 || static_cast<std::uint64_t>(answer.Width) > kMaxPictureSide ||
        static_cast<std::uint64_t>(answer.Height) > kMaxPictureSide ||
        static_cast<std::uint64_t>(answer.Width) * static_cast<std::uint64_t>(answer.Height) > kMaxPicturePixels)
        return "a size outside the limits";
    const std::uint64_t rowBytes = PictureBytes(static_cast<std::uint64_t>(answer.Width), 1, layout);
    // Rows as Qt lays them (whole words), or longer, but never more than the decode bound in all.
    if (answer.BytesPerLine < rowBytes || answer.BytesPerLine % 4 != 0 ||
        answer.BytesPerLine > kMaxDecodeBytes / static_cast<std::uint64_t>(answer.Height))
        return "rows that do not hold the width";
    const bool palette = layout == QImage::Format_Indexed8;
    if (palette ? answer.ColourCount == 0 || answer.ColourCount > kMaxColours : answer.ColourCount != 0)
        return "a palette that does not fit the layout";
    switch (static_cast<TPixelHandover>(answer.Handover)) {
        case TPixelHandover::Sealed:
            return "";
        case TPixelHandover::Copied:
            // A copy of a larger picture would hold it twice.
            return answer.BytesPerLine * static_cast<std::uint64_t>(answer.Height) > kMaxCopiedPixelBytes
                       ? "a copy of more than a kept buffer holds"
                       : "";
        default:
            return "an unknown handover of the pixels";
    }
}

bool TakeAnsweredPicture(const TDecodeAnswer& answer, int pixels, TAnsweredPicture& picture)
{
    if (pixels < 0)
        return false;
    const std::uint64_t length = answer.BytesPerLine * static_cast<std::uint64_t>(answer.Height);
    QImage image = answer.Handover == static_cast<std::uint32_t>(TPixelHandover::Copied)
                       ? CopiedPixels(answer, pixels, length)
                       : MappedPixels(answer, pixels, length);
    if (image.isNull())
        return false;
    if (answer.Layout == QImage::Format_Indexed8) {
        // An index past the palette is drawn as Qt and the shrink draw one from any reader: padded.
        image.setColorTable(QList<QRgb>(answer.Colours, answer.Colours + answer.ColourCount));
    }
    picture.Reader = answer.Reader;
    picture.Pixels = std::move(image);
    return true;
}
