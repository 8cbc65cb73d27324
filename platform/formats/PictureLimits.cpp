#include "platform/formats/PictureLimits.h"

#include "platform/Exceptions.h"
#include "platform/PixelMemory.h"

#include <string>

void CheckPictureSize(const char* format, std::uint64_t width, std::uint64_t height)
{
    if (width == 0 || height == 0)
        throw EInvalidGraphic(std::string(format) + ": picture has no pixels (" + std::to_string(width) + " x " +
                              std::to_string(height) + ")");
    if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels)
        throw EInvalidGraphic(std::string(format) + ": picture too large: " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels (at most " + std::to_string(kMaxPictureSide) +
                              " a side and " + std::to_string(kMaxPicturePixels) + " in all)");
}

QImage AllocatePicture(const char* format, int width, int height, QImage::Format layout)
{
    QImage image = NewPixelImage(width, height, layout);
    if (image.isNull())
        throw EInvalidGraphic(std::string(format) + ": cannot hold the picture: " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels: out of memory");
    return image;
}
