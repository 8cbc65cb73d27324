// Fuzzes one picture reader: any bytes either decode into a picture within the size limits or raise
// EInvalidGraphic; a failed load leaves the held picture as it was.
#include "platform/Exceptions.h"
#include "platform/Picture.h"
#include "platform/formats/PictureLimits.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TPicture picture;
    try {
        picture.LoadFromBytes(std::span<const std::uint8_t>(data, size), FUZZ_FORMAT);
    } catch (const EInvalidGraphic&) {
        if (picture.Graphic() != nullptr)
            std::abort();  // a failed load must keep the (empty) picture
        return 0;
    }
    const auto width = static_cast<std::uint64_t>(picture.Width());
    const auto height = static_cast<std::uint64_t>(picture.Height());
    if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        width * height > kMaxPicturePixels)
        std::abort();
    return 0;
}
