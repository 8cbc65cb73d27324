// TGifImage: a GIF picture decoded by the system's GIF library into the file's own pixel layout.
// Registered in the picture holder's table of formats (PictureFormats.cpp).
#pragma once

#include "platform/pixels/Graphic.h"

class TGifImage final : public TGraphicOf<TGifImage> {
public:
    void LoadFromBytes(std::span<const std::uint8_t> bytes) override;
    const char* FormatName() const override { return "GIF"; }
};
