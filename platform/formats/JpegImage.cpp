// Placeholder until the reader lands.
#include "platform/formats/JpegImage.h"
#include "platform/Exceptions.h"
void TJpegImage::LoadFromBytes(std::span<const std::uint8_t>) { throw EInvalidGraphic("not built yet"); }
