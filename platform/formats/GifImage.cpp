// Placeholder until the reader lands.
#include "platform/formats/GifImage.h"
#include "platform/Exceptions.h"
void TGifImage::LoadFromBytes(std::span<const std::uint8_t>) { throw EInvalidGraphic("not built yet"); }
