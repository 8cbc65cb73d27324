/*
 * Checks a decoder's answer and maps its pixels. AnswerFault looks only at the answer's own
 * fields: refusal texts, status, and for a Decoded answer the reader, layout, size, row length and
 * palette. MapAnsweredPicture relies on those checks, which keep BytesPerLine times Height within
 * kMaxDecodeBytes. It then checks the memory file itself, its seals, type and size, and maps it
 * read-only under a QImage that unmaps it once the image data is destroyed.
 */
#include "platform/decoder/DecoderAnswer.h"

#include "platform/formats/PictureLimits.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

// True when a NUL lies within size bytes. The search stops at the first one and never reads past
// size.
bool Terminated(const char* text, std::size_t size) { return std::memchr(text, '\0', size) != nullptr; }

// One heap record per mapping, given to QImage as its cleanup data. Unmap both unmaps and deletes
// it, so it is freed once, by Qt or by the null-image path.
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

}  // namespace

std::string AnswerFault(const TDecodeAnswer& answer, std::size_t readerCount)
{
    // Every refusal text is checked, whatever the status, before the status itself.
    for (const auto& refusal : answer.Refusals)
        if (!Terminated(refusal, sizeof refusal))
            return "a reason without its end";
    // These statuses carry no pixels, so nothing more needs checking.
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
    // The least one row of Width pixels takes in this layout, since PictureBytes is asked for a
    // height of 1.
    const std::uint64_t rowBytes = PictureBytes(static_cast<std::uint64_t>(answer.Width), 1, layout);
    // Rows as Qt lays them (whole words), or longer, but never more than the decode bound in all.
    if (answer.BytesPerLine < rowBytes || answer.BytesPerLine % 4 != 0 ||
        answer.BytesPerLine > kMaxDecodeBytes / static_cast<std::uint64_t>(answer.Height))
        return "rows that do not hold the width";
    // Indexed8 needs 1 to kMaxColours colours; any other layout must send none.
    const bool palette = layout == QImage::Format_Indexed8;
    if (palette ? answer.ColourCount == 0 || answer.ColourCount > kMaxColours : answer.ColourCount != 0)
        return "a palette that does not fit the layout";
    return "";
}

bool MapAnsweredPicture(const TDecodeAnswer& answer, int pixels, TAnsweredPicture& picture)
{
    // A negative value means no descriptor came with the answer.
    if (pixels < 0)
        return false;
    // Sealed, or the decoder could change the pixels under the program's eyes, or shrink the file and
    // make every later read of the mapping fault.
    const int seals = ::fcntl(pixels, F_GET_SEALS);
    // Both the shrink and the write seals must be present; other seals may be either way.
    constexpr int kNeeded = F_SEAL_SHRINK | F_SEAL_WRITE;
    if (seals < 0 || (seals & kNeeded) != kNeeded)
        return false;
    // AnswerFault's bound on BytesPerLine keeps this product within kMaxDecodeBytes.
    const std::uint64_t length = answer.BytesPerLine * static_cast<std::uint64_t>(answer.Height);
    struct stat info {};
    // A longer regular file is accepted; only the first length bytes are mapped.
    if (::fstat(pixels, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::uint64_t>(info.st_size) < length)
        return false;
    // MAP_POPULATE faults the pages in while mapping.
    void* start = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED | MAP_POPULATE, pixels, 0);
    if (start == MAP_FAILED)
        return false;
    auto* mapping = new TMappedPixels{start, static_cast<std::size_t>(length)};
    QImage image(static_cast<const uchar*>(start), answer.Width, answer.Height,
                 static_cast<qsizetype>(answer.BytesPerLine), static_cast<QImage::Format>(answer.Layout), &Unmap,
                 mapping);
    // A null image leaves the mapping to be released here.
    if (image.isNull()) {
        Unmap(mapping);
        return false;
    }
    if (answer.Layout == QImage::Format_Indexed8) {
        // An index past the palette is drawn as Qt and the shrink draw one from any reader: padded.
        image.setColorTable(QList<QRgb>(answer.Colours, answer.Colours + answer.ColourCount));
    }
    // Filled only on success, so a false return leaves picture as it was.
    picture.Reader = answer.Reader;
    picture.Pixels = std::move(image);
    return true;
}
