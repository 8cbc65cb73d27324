// TJpegImage: a JPEG picture decoded by the system's JPEG library into the file's own pixel layout,
// standing as its EXIF Orientation says (Orientation.h), so its natural size is the upright one.
// Registered in the picture holder's table of formats (PictureFormats.cpp).
#pragma once

#include "platform/pixels/Graphic.h"

class TJpegImage final : public TGraphicOf<TJpegImage> {
public:
    void LoadFromBytes(std::span<const std::uint8_t> bytes) override;
    const char* FormatName() const override { return "JPEG"; }
};
