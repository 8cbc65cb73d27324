/*
 * Applies the limits from Limits.h in the order the readers call these functions: the declared
 * size, then the total bytes the decode needs, then the buffer allocation itself. Each failure is
 * raised as EInvalidGraphic, with the format name at the start of the message.
 */
#include "platform/formats/PictureLimits.h"

#include "platform/base/Limits.h"
#include "platform/base/Exceptions.h"
#include "platform/pixels/PixelMemory.h"

#include <string>

void CheckPictureSize(const char* format, std::uint64_t width, std::uint64_t height)
{
    // Tested first, so that an empty picture gets its own message rather than a size one.
    if (width == 0 || height == 0)
        throw EInvalidGraphic(std::string(format) + ": picture has no pixels (" + std::to_string(width) + " x " +
                              std::to_string(height) + ")");
    // || short-circuits, so the product is only formed once both sides are within kMaxPictureSide.
    if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels)
        throw EInvalidGraphic(std::string(format) + ": picture too large: " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels (at most " + std::to_string(kMaxPictureSide) +
                              " a side and " + std::to_string(kMaxPicturePixels) + " in all)");
}

void CheckDecodeMemory(const char* format, std::uint64_t width, std::uint64_t height, std::uint64_t bytes)
{
    // Decimal megabytes. The need is rounded up: 1,000,001 bytes shows as 2 MB, so a size just
    // over the limit never prints as the limit itself.
    constexpr std::uint64_t kMegabyte = std::uint64_t{1000} * 1000;
    if (bytes > kMaxDecodeBytes)
        throw EInvalidGraphic(std::string(format) + ": picture too large to decode: " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels need " +
                              std::to_string((bytes + kMegabyte - 1) / kMegabyte) + " MB (at most " +
                              std::to_string(kMaxDecodeBytes / kMegabyte) + " MB)");
}

std::uint64_t PictureBytes(std::uint64_t width, std::uint64_t height, QImage::Format layout)
{
    const std::uint64_t bitsPerPixel = static_cast<std::uint64_t>(QImage::toPixelFormat(layout).bitsPerPixel());
    // For width 3 in Format_RGB888, 24 bits a pixel: (72 + 31) / 32 * 4 = 12 bytes, the 9 bytes of
    // pixels padded to 12.
    const std::uint64_t bytesPerLine = (width * bitsPerPixel + 31) / 32 * 4;  // Qt aligns rows to 4 bytes
    return bytesPerLine * height;
}

QImage AllocatePicture(const char* format, int width, int height, QImage::Format layout)
{
    QImage image = NewPixelImage(width, height, layout);
    // A null image means NewPixelImage could not provide the buffer; this is reported here instead
    // of handing the reader an image with no pixels.
    if (image.isNull())
        throw EInvalidGraphic(std::string(format) + ": cannot hold the picture: " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels: out of memory");
    return image;
}
