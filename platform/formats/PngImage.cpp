// Placeholder until the reader lands.
#include "platform/formats/PngImage.h"
#include "platform/Exceptions.h"
void TPngImage::LoadFromBytes(std::span<const std::uint8_t>) { throw EInvalidGraphic("not built yet"); }
