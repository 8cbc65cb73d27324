// Writing converted pixels as a PNG file's bytes with libpng: grey or RGB, with alpha when the
// pixels have it, 8 or 16 bits a sample, as they come. Fast compression: the PNG is a colouring
// page's carrier, written once and read at every show.
#pragma once

#include "platform/convert/ConvertedPixels.h"

#include <cstdint>
#include <vector>

// Raises EInOutError with libpng's reason when it cannot.
std::vector<std::uint8_t> EncodePng(const TConvertedPixels& pixels);
