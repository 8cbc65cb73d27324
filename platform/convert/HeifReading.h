// HEIF and AVIF pictures read with libheif (HEVC through libde265, AV1 through libaom or dav1d): the
// primary picture, upright by the file's own rotation and mirror, alpha kept, 16 bits a sample when
// the file has more than 8. Only for the converter process, since libheif parses the file.
#pragma once

#include "platform/convert/ConvertedPixels.h"

#include <cstdint>
#include <span>

// Sets firstFrameOnly when the file is a sequence (its brand says so). Raises EInvalidGraphic with
// libheif's reason when it cannot read the file, or it is larger than the conversion's bounds.
TConvertedPixels ReadHeif(std::span<const std::uint8_t> bytes, bool& firstFrameOnly);

// Lets libheif set itself up (its decoders) before the process is confined.
void PrepareHeifReading();
