// Fuzzes one picture reader: any bytes either decode into a picture within the size limits or raise
// EInvalidGraphic; a failed load leaves the held picture as it was. The same bytes go through the
// header reading that sizes a picture before it is read ahead, which must stay within them too (its
// answer is only an estimate: a damaged header may be reckoned otherwise than the reader keeps it).
#include "platform/base/Exceptions.h"
#include "platform/formats/Picture.h"
#include "platform/formats/DecodedSize.h"
#include "platform/formats/PictureLimits.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    if (const std::optional<std::uint64_t> decoded = DecodedPictureBytes(bytes); decoded && *decoded == 0)
        std::abort();  // a size is never given for a picture without pixels
    TPicture picture;
    try {
        picture.LoadFromBytes(bytes, FUZZ_FORMAT);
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
