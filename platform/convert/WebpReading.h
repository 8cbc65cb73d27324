// WebP pictures read with libwebp: a still one as it is, an animated one by its first frame on its
// canvas; upright by the EXIF orientation the file carries; alpha kept. Only for the converter
// process, since libwebp parses the file.
#pragma once

#include "platform/convert/ConvertedPixels.h"

#include <cstdint>
#include <span>

// Sets firstFrameOnly when the file is an animation of more than one frame. Raises EInvalidGraphic
// with the reason when libwebp cannot read it, or it is larger than the conversion's bounds.
TConvertedPixels ReadWebp(std::span<const std::uint8_t> bytes, bool& firstFrameOnly);
